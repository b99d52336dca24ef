/*
 * Changes the cursor row between single width, double width and double height, and fills the
 * screen with E for alignment. The size is kept in term.line_attr. A double-width character takes
 * two cells, so the row's characters are spread out or packed together when it passes from one
 * width to the other, and the cursor column is doubled or halved with them.
 */
#include <algorithm>
#include <iterator>

#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"

namespace zem {

namespace {

void alignment_pattern()
{
    term.renditions = 0;
    ScreenCell e{'E', 0, 0, 0};
    make_attribute(0, e);
    for (int r = 0; r < kRows; ++r)
        vio_write_n_cell(e, term.line_length, r, 0);
    term.pending_wrap = false;
    std::fill(std::begin(term.line_attr), std::end(term.line_attr), 0);
    move_cursor(0, 0);
}

// The character of one cell into another, whose attributes stay; a wide
// character keeps one cell.
void move_char(const ScreenCell& from, int row, int col)
{
    ScreenCell& to = vio_row(row)[col];
    to.ch = from.ch;
    to.uc = from.uc;
    to.ext &= std::uint8_t(~(kWideLeft | kWideRight));
}

// The first half of the row's characters spread over all its cells.
void widen_row(int row)
{
    // The spread works from a copy because it overwrites cells still to be read: ABC in cells 0 to
    // 2 lands in cells 0, 2 and 4.
    ScreenCell cells[kCols];
    vio_read_cell_str(cells, term.line_length, row, 0);
    for (int j = 0; j < term.line_length / 2; ++j) {
        move_char(cells[j], row, 2 * j);
        vio_write_n_char(' ', 1, row, 2 * j + 1);
    }
}

// Every other character of the row back to single width.
void narrow_row(int row)
{
    const int width = term.line_length;
    ScreenCell cells[kCols];
    vio_read_cell_str(cells, width, row, 0);
    for (int j = 0; j < width / 2; ++j)
        move_char(cells[2 * j], row, j);
    // move_char writes straight into the cell array, so the row has to be marked as changed here.
    vio.changed_rows |= 1u << row;
    erase_area(row, width / 2, row, width - 1);
}

}  // namespace

void execute_line_size(std::uint8_t kind)
{
    const int row = term.cursor_row;
    const std::uint8_t old = term.line_attr[row];
    switch (kind) {
    case '8':
        alignment_pattern();
        return;
    case '3':
    case '4':
    case '6':
        term.line_attr[row] = kind == '6'   ? kDoubleWidth
                              : kind == '3' ? kDoubleWidth | kDoubleHeight
                                            : kDoubleWidth | kDoubleHeight | kDoubleHeightBottom;
        // Only a single-width row is spread; between double forms just the flags change. They are
        // already set here, so move_cursor keeps off right halves: on 80 cells, column 50 gives
        // min(100, 79) = 79, then 78.
        if (old == 0) {
            widen_row(row);
            move_cursor(row, std::min(term.cursor_col * 2, term.line_length - 1));
        }
        return;
    case '5':
        term.line_attr[row] = 0;
        if (old != 0) {
            narrow_row(row);
            move_cursor(row, term.cursor_col / 2);
        }
        return;
    }
}

}  // namespace zem
