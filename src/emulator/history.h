// The lines that scrolled off the top of the whole screen, oldest first, in
// a ring of settings.scrollback lines. Each line keeps only the cells up to
// its last change, with the cell that fills the rest of the row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/vio.h"

namespace zem {

struct HistoryLine {
    std::vector<ScreenCell> cells;
    ScreenCell fill;
    std::uint8_t size = 0;  // the row's line attribute (double width or height)
};

struct History {
    std::vector<HistoryLine> lines;  // a ring once it holds `capacity` lines
    int capacity = 0;
    int count = 0;
    int first = 0;            // where the oldest line is in the ring
    std::int64_t kept = 0;    // lines kept since start-up: numbers that stay with a line
};

extern History history;

inline bool same_cell(const ScreenCell& a, const ScreenCell& b)
{
    return a.ch == b.ch && a.attr == b.attr && a.ext == b.ext && a.look == b.look && a.uc == b.uc;
}

// Keeps a row that leaves the top of the screen; the oldest line goes when
// the ring is full. A changed scrollback setting takes effect here.
void history_keep(const ScreenCell* row, int width, std::uint8_t size);

// The number of line `index` (0 the oldest kept) that stays with it while
// later lines come; screen row r is number history.kept + r.
inline std::int64_t history_number(int index)
{
    return history.kept - history.count + index;
}

// Takes a changed scrollback setting at once: a smaller one drops the
// oldest lines.
void history_fit();

const HistoryLine& history_line(int index);
// The line's cells over width columns, the trimmed part filled in again.
void history_read(int index, ScreenCell* out, int width);
// The kCols cells and the line size of line `number`, a kept line or a
// screen row; false when neither holds it.
bool read_numbered_line(std::int64_t number, ScreenCell* out, std::uint8_t& size);
// The heap the kept lines take.
std::size_t history_bytes();

}  // namespace zem
