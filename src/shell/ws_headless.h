// Test interface of the headless window-system backend: everything the program
// showed, and a responder that answers message boxes as the user would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/ws.h"

namespace zem {

struct ShownBox {
    Hwnd owner = kNoWindow;
    std::string title;
    std::string text;
    unsigned style = 0;
};

struct HeadlessWs {
    std::vector<ShownBox> boxes;
    std::vector<Alarm> beeps;
    std::vector<std::pair<Hwnd, int>> fills;
    Hwnd active_window = kNoWindow;
    // Answers a message box; without one, OK boxes answer OK and Yes/No boxes No.
    std::function<int(const ShownBox&)> box_responder;
};

extern HeadlessWs headless_ws;

}  // namespace zem
