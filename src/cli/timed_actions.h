// What a tool does at set times while the program runs a loop of its own (a
// dial, a script): a window of the tool's whose timer brings each action in
// turn, so the actions come through the same loop as the user's would.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "shell/ws.h"

namespace zem {

struct TimedAction {
    std::uint32_t after_ms = 0;  // from the start
    std::function<void()> act;
};

struct TimedActions {
    Hwnd window = kNoWindow;
    std::uint32_t start = 0;
    std::vector<TimedAction> actions;  // in time order
    std::size_t next = 0;
};

extern TimedActions timed_actions;

// Starts the actions, timed from now; the terminal window must exist.
void start_timed_actions(std::vector<TimedAction> actions);

}  // namespace zem
