#include "shell/find_dialog.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "clip/cell_text.h"
#include "clip/selection.h"
#include "emulator/cp437.h"
#include "emulator/history.h"
#include "emulator/terminal_state.h"
#include "shell/dialog_frame.h"
#include "shell/scroll_view.h"

namespace zem {

FindState find_state;

namespace {

// Case is ignored for the ASCII letters.
char32_t folded(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

std::u32string folded_text(std::string_view utf8)
{
    std::u32string out;
    while (!utf8.empty())
        out += folded(take_utf8(utf8));
    return out;
}

// The characters of a line, and the column each stands in.
struct LineChars {
    std::u32string chars;
    int cols[kCols];
    int step = 1;
};

bool line_chars(std::int64_t line, LineChars& out)
{
    ScreenCell cells[kCols];
    std::uint8_t size = 0;
    if (!read_numbered_line(line, cells, size))
        return false;
    const int step = (size & kDoubleWidth) ? 2 : 1;
    out.step = step;
    out.chars.clear();
    for (int col = 0; col < kCols; col += step) {
        const char32_t c = cell_char(cells[col]);
        if (c == 0 && (cells[col].ext & kWideRight))
            continue;  // a wide character is one character
        out.cols[out.chars.size()] = col;
        out.chars += folded(c);
    }
    return true;
}

// The match on the line that starts after (or before) col; -1 for none.
int match_on_line(const LineChars& line, const std::u32string& wanted, int col, bool forward)
{
    const int n = int(line.chars.size()) - int(wanted.size());
    for (int i = forward ? 0 : n; forward ? i <= n : i >= 0; i += forward ? 1 : -1) {
        if (forward ? line.cols[i] <= col : line.cols[i] >= col)
            continue;
        if (line.chars.compare(std::size_t(i), wanted.size(), wanted) == 0)
            return i;
    }
    return -1;
}

// Scrolls a line out of sight to the middle of the view.
void show_line(Hwnd window, std::int64_t line)
{
    const std::int64_t top = scroll_top_line();
    if (line >= top && line < top + kRows)
        return;
    const std::int64_t back = history.kept - (line - kRows / 2);
    scroll_view_to(window, int(std::clamp<std::int64_t>(back, 0, history.count)));
}

void find_in_dialog(Hwnd dialog, bool forward)
{
    char text[kFindTextLimit + 1] = "";
    ws_query_dlg_item_text(dialog, kFindText, text, int(sizeof text));
    if (text[0] == '\0' || !find_text(find_state.window, text, forward))
        ws_alarm(Alarm::note);
}

void init_find(Hwnd dialog)
{
    ws_set_text_limit(dialog, kFindText, kFindTextLimit);
}

void find_button(Hwnd dialog, int id)
{
    if (id == kFindNext || id == kFindPrevious)
        find_in_dialog(dialog, id == kFindNext);
    else
        ws_dismiss_dlg(dialog, 0);
}

constexpr DialogHandlers kHandlers = {.init = init_find, .command = find_button};

MResult FINDDLGPROC(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace

bool find_text(Hwnd window, const char* text, bool forward)
{
    const std::u32string wanted = folded_text(text);
    if (wanted.empty())
        return false;
    std::int64_t line = find_state.found ? find_state.line : forward ? scroll_top_line() : scroll_top_line() + kRows - 1;
    int col = find_state.found ? find_state.col : forward ? -1 : kCols;
    const std::int64_t first = history_number(0);
    const std::int64_t last = history.kept + kRows - 1;
    // The match shown may have left the history since.
    if (line < first) {
        line = first;
        col = -1;
    }
    LineChars chars;
    for (; line >= first && line <= last; line += forward ? 1 : -1, col = forward ? -1 : kCols) {
        if (!line_chars(line, chars))
            continue;
        const int i = match_on_line(chars, wanted, col, forward);
        if (i < 0)
            continue;
        const int start = chars.cols[i];
        const int end = chars.cols[i + int(wanted.size()) - 1];
        find_state.found = true;
        find_state.line = line;
        find_state.col = start;
        selection_start({line, start}, SelectUnit::character, false);
        selection_extend({line, end + chars.step - 1});
        show_line(window, line);
        ws_invalidate(window);
        return true;
    }
    return false;
}

void find_command(Hwnd window)
{
    find_state = {};
    find_state.window = window;
    ws_dlg_box(window, kFindDialog, FINDDLGPROC);
}

}  // namespace zem
