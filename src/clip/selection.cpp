/*
 * Keeps the one selection in a global that the functions here share. Starting or extending it sets
 * the raw places, derives the ordered ones from them, then copies the selected cells that are on
 * the screen. The questions about a cell, the text and overwriting all get their columns from
 * line_columns, so they agree on what is selected. Overwriting is found by comparing the copied
 * cells with the screen.
 */
#include "clip/selection.h"

#include <algorithm>
#include <cwctype>

#include "clip/cell_text.h"
#include "emulator/history.h"

namespace zem {

Selection selection;

namespace {

bool before(const SelectPlace& a, const SelectPlace& b)
{
    return a.line < b.line || (a.line == b.line && a.col < b.col);
}

bool word_char(char32_t c)
{
    return c > 0x7F || std::iswalnum(wint_t(c)) || c == U'_' || c == U'-' || c == U'.' || c == U'/' ||
           c == U'~';
}

// The columns of the word (or of the run of other characters) at col.
void word_bounds(std::int64_t line, int& first, int& last)
{
    ScreenCell cells[kCols];
    std::uint8_t size = 0;
    // A line that cannot be read leaves both columns as they came.
    if (!read_numbered_line(line, cells, size))
        return;
    // The kind of the first cell decides the run: in "cd /usr/bin", column 5 gives 3 to 10, while
    // column 2 gives just the space.
    const bool word = word_char(cell_char(cells[first]));
    const auto same = [&](int col) { return word_char(cell_char(cells[col])) == word; };
    while (first > 0 && same(first - 1))
        --first;
    while (last < kCols - 1 && same(last + 1))
        ++last;
}

// The selection from its first cell to its last, grown to its unit.
void order_places()
{
    Selection& s = selection;
    s.first = s.anchor;
    s.last = s.end;
    if (before(s.last, s.first))
        std::swap(s.first, s.last);
    if (s.unit == SelectUnit::line) {
        s.first.col = 0;
        s.last.col = kCols - 1;
    } else if (s.unit == SelectUnit::word) {
        // word_bounds grows both ways from the columns it is given, so the inner edge goes to a
        // throwaway that must start at the same column.
        int unused = s.first.col;
        word_bounds(s.first.line, s.first.col, unused);
        unused = s.last.col;
        word_bounds(s.last.line, unused, s.last.col);
    }
}

// The columns selected on a line, [first, last]; empty when first > last.
void line_columns(std::int64_t line, int& first, int& last)
{
    // A rectangle takes its columns from anchor and end, since first and last are ordered by line:
    // a drag from column 40 down to column 5 covers 5 to 40 on every row.
    if (selection.rectangle) {
        first = std::min(selection.anchor.col, selection.end.col);
        last = std::max(selection.anchor.col, selection.end.col);
        const std::int64_t top = std::min(selection.anchor.line, selection.end.line);
        const std::int64_t bottom = std::max(selection.anchor.line, selection.end.line);
        if (line < top || line > bottom)
            last = first - 1;
        return;
    }
    const Selection& s = selection;
    first = line == s.first.line ? s.first.col : 0;
    last = line == s.last.line ? s.last.col : kCols - 1;
    if (line < s.first.line || line > s.last.line)
        last = first - 1;
}

std::int64_t top_line()
{
    return selection.rectangle ? std::min(selection.anchor.line, selection.end.line) : selection.first.line;
}

std::int64_t bottom_line()
{
    return selection.rectangle ? std::max(selection.anchor.line, selection.end.line) : selection.last.line;
}

// The selected rows that are on the screen now, as the screen has them.
void remember_screen()
{
    // history.kept is the line number of the screen's top row. A selection wholly in the history
    // leaves no cells to copy.
    selection.screen_first = std::max(top_line(), history.kept);
    const std::int64_t last = std::min(bottom_line(), history.kept + kRows - 1);
    selection.screen_cells.clear();
    for (std::int64_t line = selection.screen_first; line <= last; ++line) {
        const ScreenCell* row = vio_row(int(line - history.kept));
        selection.screen_cells.insert(selection.screen_cells.end(), row, row + kCols);
    }
}

}  // namespace

void selection_start(SelectPlace at, SelectUnit unit, bool rectangle)
{
    selection.active = true;
    selection.rectangle = rectangle;
    selection.unit = rectangle ? SelectUnit::character : unit;
    selection.anchor = selection.end = at;
    // The places must be ordered first, because remember_screen takes its lines from them.
    order_places();
    remember_screen();
}

void selection_extend(SelectPlace to)
{
    selection.end = to;
    order_places();
    remember_screen();
}

void selection_clear()
{
    selection = {};
}

bool selection_contains(std::int64_t line, int col)
{
    if (!selection.active)
        return false;
    int first = 0, last = 0;
    line_columns(line, first, last);
    return col >= first && col <= last;
}

std::string selection_text()
{
    std::string text;
    if (!selection.active)
        return text;
    const std::int64_t bottom = bottom_line();
    for (std::int64_t line = top_line(); line <= bottom; ++line) {
        ScreenCell cells[kCols];
        std::uint8_t size = 0;
        int first = 0, last = 0;
        line_columns(line, first, last);
        if (read_numbered_line(line, cells, size))
            text += cells_text(cells, size, first, last);
        // The break is added even after a line that could not be read, so later lines keep their
        // position.
        if (line != bottom)
            text += '\n';
    }
    return text;
}

bool selection_overwritten()
{
    if (!selection.active)
        return false;
    const int rows = int(selection.screen_cells.size()) / kCols;
    for (int i = 0; i < rows; ++i) {
        const std::int64_t line = selection.screen_first + i;
        // Rows gone up into the history keep their cells.
        if (line < history.kept)
            continue;
        int first = 0, last = 0;
        line_columns(line, first, last);
        const ScreenCell* now = vio_row(int(line - history.kept));
        const ScreenCell* then = selection.screen_cells.data() + std::size_t(i) * kCols;
        for (int col = std::max(first, 0); col <= last && col < kCols; ++col) {
            if (!same_cell(now[col], then[col])) {
                // Clearing also empties the copied cells that then points into, so the loop must
                // not go on.
                selection_clear();
                return true;
            }
        }
    }
    return false;
}

}  // namespace zem
