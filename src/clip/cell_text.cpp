/*
 * Turns a run of screen cells into UTF-8 text, judging blanks by the first character of each cell.
 */
#include "clip/cell_text.h"

#include "emulator/unicode_cells.h"
#include "emulator/terminal_state.h"

namespace zem {

char32_t cell_char(const ScreenCell& cell)
{
    char32_t single = 0;
    const std::u32string_view chars = cell_chars(cell, single);
    return chars.empty() ? 0 : chars[0];
}

std::string cells_text(const ScreenCell* row, std::uint8_t size, int first, int last)
{
    const int step = (size & kDoubleWidth) ? 2 : 1;
    // On a double-width row an odd column moves to the left cell of its pair: 5 to 9 becomes 4 to
    // 8, three characters.
    first -= first % step;
    const auto blank = [](const ScreenCell& c) { return cell_char(c) == U' ' || cell_char(c) == 0; };
    last -= last % step;
    while (last >= first && blank(row[last]))
        last -= step;
    std::string text;
    for (int col = first; col <= last; col += step)
        append_cell_utf8(text, row[col]);
    return text;
}

}  // namespace zem
