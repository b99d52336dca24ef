/*
 * Turns one stored scroll position into the line at the top of the view and the cells of each row;
 * scroll_view_to is the one place here that limits, changes and repaints it.
 */
#include "shell/scroll_view.h"

#include <algorithm>

#include "emulator/history.h"
#include "emulator/terminal_state.h"
#include "shell/status_line.h"

namespace zem {

ScrollView scroll_view;

int scroll_back()
{
    const ScrollView& v = scroll_view;
    if (v.back == 0)
        return 0;
    return int(std::min<std::int64_t>(history.count, v.back + (history.kept - v.kept_at)));
}

std::int64_t scroll_top_line()
{
    return history.kept - scroll_back();
}

const ScreenCell* shown_row(int row, ScreenCell* buffer, std::uint8_t& size)
{
    // Lines numbered from history.kept on are the live screen: 3 back, row 3 shows screen row 0.
    const std::int64_t line = scroll_top_line() + row;
    if (line >= history.kept) {
        const int screen_row = int(line - history.kept);
        size = term.line_attr[screen_row];
        return vio_row(screen_row);
    }
    const int index = int(line - history_number(0));
    history_read(index, buffer, kCols);
    size = history_line(index).size;
    return buffer;
}

void scroll_view_to(Hwnd window, int back)
{
    back = std::clamp(back, 0, history.count);
    if (back == scroll_back())
        return;
    scroll_view = {back, history.kept};
    ws_invalidate(window);
    refresh_status_line(window);
}

void scroll_view_by(Hwnd window, int lines)
{
    scroll_view_to(window, scroll_back() + lines);
}

void scroll_page_back(Hwnd window)
{
    scroll_view_by(window, kRows);
}

void scroll_page_forward(Hwnd window)
{
    scroll_view_by(window, -kRows);
}

}  // namespace zem
