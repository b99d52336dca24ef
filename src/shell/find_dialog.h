// Edit Find: a text looked for through the history and the screen, the
// match shown selected and scrolled into view.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

constexpr int kFindDialog = 260;
constexpr int kFindText = 2601;
constexpr int kFindNext = 2602;
constexpr int kFindPrevious = 2603;
constexpr int kFindTextLimit = 80;

struct FindState {
    Hwnd window = kNoWindow;  // whose lines are searched
    bool found = false;  // a match is shown, and the next search starts from it
    std::int64_t line = 0;
    int col = 0;
};

extern FindState find_state;

void find_command(Hwnd window);
// Looks for text after (or before) the match shown, or from the view's top
// (or bottom) line; shows the match. Whether one was found.
bool find_text(Hwnd window, const char* text, bool forward);

}  // namespace zem
