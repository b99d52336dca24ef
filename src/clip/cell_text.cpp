#include "clip/cell_text.h"

#include "emulator/cp437.h"
#include "emulator/terminal_state.h"

namespace zem {

char32_t cell_char(const ScreenCell& cell)
{
    return cp437_unicode[cell.ch];
}

std::string cells_text(const ScreenCell* row, std::uint8_t size, int first, int last)
{
    const int step = (size & kDoubleWidth) ? 2 : 1;
    first -= first % step;
    const auto blank = [](const ScreenCell& c) { return cell_char(c) == U' '; };
    last -= last % step;
    while (last >= first && blank(row[last]))
        last -= step;
    std::string text;
    for (int col = first; col <= last; col += step)
        append_utf8(text, cell_char(row[col]));
    return text;
}

}  // namespace zem
