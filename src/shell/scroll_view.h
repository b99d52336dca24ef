// How far the window shows back into the history. Lines that come while it
// is back push the count up, so the lines in view stay where they are.
#pragma once

#include <cstdint>

#include "emulator/vio.h"
#include "shell/ws.h"

namespace zem {

struct ScrollView {
    int back = 0;               // lines above the live screen, when set
    std::int64_t kept_at = 0;   // history.kept then
};

extern ScrollView scroll_view;

// The lines the view is back now: 0 on the live screen.
int scroll_back();
// The number (see history.h) of the line at the top of the view.
std::int64_t scroll_top_line();
// The cells and line size that row `row` of the view shows: a kept line
// (copied into buffer) or a screen row.
const ScreenCell* shown_row(int row, ScreenCell* buffer, std::uint8_t& size);
// Shows the view `back` lines back, within the history, and repaints.
void scroll_view_to(Hwnd window, int back);
void scroll_view_by(Hwnd window, int lines);
// Shift+Page Up and Shift+Page Down: a screen's height at a time.
void scroll_page_back(Hwnd window);
void scroll_page_forward(Hwnd window);

}  // namespace zem
