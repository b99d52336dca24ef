/*
 * Stores rows that leave the screen and gives them back by index or by lasting number.
 * history_keep first applies the scrollback setting, then appends a line or, once the ring is
 * full, overwrites the oldest. Readers go through ring_line, which turns an index in order of age
 * into a slot.
 */
#include "emulator/history.h"

#include <algorithm>

#include "config/settings.h"
#include "emulator/terminal_state.h"

namespace zem {

History history;

namespace {

HistoryLine& ring_line(int index)
{
    // With capacity 100 and first 98, index 5 gives 103 and so slot 3. One subtraction is enough
    // while index is below count.
    int i = history.first + index;
    if (i >= history.capacity)
        i -= history.capacity;
    return history.lines[std::size_t(i)];
}

}  // namespace

// The ring is laid straight again.
void history_fit()
{
    const int wanted = std::max(0, settings.scrollback);
    if (wanted == history.capacity)
        return;
    const int keep = std::min(history.count, wanted);
    std::vector<HistoryLine> lines;
    lines.reserve(std::size_t(keep));
    // Of 100 lines cut to 40, indexes 60 to 99 move. ring_line needs the old first and capacity
    // here, so they change after the loop.
    for (int i = history.count - keep; i < history.count; ++i)
        lines.push_back(std::move(ring_line(i)));
    history.lines = std::move(lines);
    history.capacity = wanted;
    history.count = keep;
    history.first = 0;
}

void history_keep(const ScreenCell* row, int width, std::uint8_t size)
{
    history_fit();
    if (history.capacity == 0 || width <= 0)
        return;
    HistoryLine* line;
    if (history.count < history.capacity) {
        history.lines.emplace_back();
        line = &history.lines.back();
        ++history.count;
    } else {
        // The oldest slot is fetched before first moves on; afterwards that same slot is the
        // newest.
        line = &ring_line(0);
        history.first = (history.first + 1) % history.capacity;
    }
    // Cells the same as the last one are left out; it fills the row again.
    const ScreenCell fill = row[width - 1];
    // A row of abc and 77 equal blanks stores three cells, a uniform row none.
    int used = width;
    while (used > 0 && same_cell(row[used - 1], fill))
        --used;
    line->cells.assign(row, row + used);
    line->cells.shrink_to_fit();
    line->fill = fill;
    line->size = size;
    ++history.kept;
}

const HistoryLine& history_line(int index)
{
    return ring_line(index);
}

void history_read(int index, ScreenCell* out, int width)
{
    const HistoryLine& line = ring_line(index);
    const int used = std::min(width, int(line.cells.size()));
    std::copy_n(line.cells.begin(), used, out);
    std::fill(out + used, out + width, line.fill);
}

bool read_numbered_line(std::int64_t number, ScreenCell* out, std::uint8_t& size)
{
    // With kept at 500 and count at 100, numbers 400 to 499 are history and 500 is the top screen
    // row.
    const std::int64_t first = history_number(0);
    if (number < first || number >= history.kept + kRows)
        return false;
    if (number < history.kept) {
        const int index = int(number - first);
        history_read(index, out, kCols);
        size = ring_line(index).size;
        return true;
    }
    const int row = int(number - history.kept);
    std::copy_n(vio_row(row), kCols, out);
    size = term.line_attr[row];
    return true;
}

std::size_t history_bytes()
{
    // Capacities are summed, not sizes, since reserved room takes heap too.
    std::size_t bytes = history.lines.capacity() * sizeof(HistoryLine);
    for (const HistoryLine& line : history.lines)
        bytes += line.cells.capacity() * sizeof(ScreenCell);
    return bytes;
}

}  // namespace zem
