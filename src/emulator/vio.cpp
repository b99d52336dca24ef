/*
 * Keeps the grid of character cells in the global `vio` and does the writing, reading, filling and
 * scrolling on it. Screen rows are reached through vio_row, which applies the ring's origin, so a
 * scroll of the whole screen turns the ring where a smaller one copies cells. Operations that
 * alter cells also set bits in changed_rows, which tell the view what to repaint. A start position
 * or rectangle off the shown grid is refused with 1 before anything changes.
 */
#include "emulator/vio.h"

#include <algorithm>
#include <cstring>

namespace zem {

Vio vio;

namespace {

void mark_rows(int top, int bottom)
{
    // Sets bits top to bottom, both included: for rows 2 to 4, 31 & ~3 = 28. Both rows must be
    // within the grid, which keeps the shifts inside 32 bits.
    vio.changed_rows |= ((2u << bottom) - 1) & ~((1u << top) - 1);
}

bool valid_rect(int top, int left, int bottom, int right)
{
    return vio_in_screen(top, left) && vio_in_screen(bottom, right) && top <= bottom &&
           left <= right;
}

// The cell as one 64-bit word, which the compiler stores many at a time (a
// cell of four fields it stores field by field).
void fill_run(ScreenCell* cells, int count, const ScreenCell& cell)
{
    // Copying through memcpy avoids reading the cell through a pointer of another type; it relies
    // on a cell being exactly 8 bytes.
    std::uint64_t word;
    std::memcpy(&word, &cell, sizeof word);
    for (int i = 0; i < count; ++i)
        std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
}

void fill_cells(int row, int left, int right, ScreenCell blank)
{
    fill_run(vio_row(row) + left, right - left + 1, blank);
}

// Calls f(row, first_col, count) for each row piece of a run of count cells
// that starts at (row, col) and continues on the following rows.
template <typename F>
int for_each_run(int count, int row, int col, F f)
{
    // f also receives the number of cells already handled, the offset into the caller's array. On
    // 80 columns, 100 cells from (3, 70) split into 10, 80 and 10, with offsets 0, 10 and 90.
    // Cells past the last row are dropped and the result is still 0.
    if (!vio_in_screen(row, col) || count < 0)
        return 1;
    int done = 0;
    for (; count > 0 && row < kRows; ++row, col = 0) {
        int n = std::min(count, vio.cols - col);
        f(row, col, done, n);
        done += n;
        count -= n;
    }
    return 0;
}

}  // namespace

int vio_write_cell_str(const ScreenCell* cells, int count, int row, int col)
{
    return for_each_run(count, row, col, [&](int r, int c, int done, int n) {
        std::copy(cells + done, cells + done + n, vio_row(r) + c);
        vio.changed_rows |= 1u << r;
    });
}

int vio_write_n_cell(ScreenCell cell, int times, int row, int col)
{
    return for_each_run(times, row, col, [&](int r, int c, int, int n) {
        fill_run(vio_row(r) + c, n, cell);
        vio.changed_rows |= 1u << r;
    });
}

int vio_write_n_char(std::uint8_t ch, int times, int row, int col)
{
    return for_each_run(times, row, col, [&](int r, int c, int, int n) {
        for (ScreenCell* p = vio_row(r) + c; n > 0; --n, ++p) {
            p->ch = ch;
            // A non-zero uc would be shown in place of ch, and the new character fills one cell,
            // so uc and both wide flags are cleared. The underline bit in ext stays.
            p->uc = 0;
            p->ext &= std::uint8_t(~(kWideLeft | kWideRight));
        }
        vio.changed_rows |= 1u << r;
    });
}

int vio_read_cell_str(ScreenCell* out, int count, int row, int col)
{
    return for_each_run(count, row, col, [&](int r, int c, int done, int n) {
        std::copy(vio_row(r) + c, vio_row(r) + c + n, out + done);
    });
}

int vio_read_char_str(std::uint8_t* out, int count, int row, int col)
{
    return for_each_run(count, row, col, [&](int r, int c, int done, int n) {
        // Takes the code page 437 glyph alone; a cell with uc set yields its nearest glyph.
        const ScreenCell* p = vio_row(r) + c;
        for (int i = 0; i < n; ++i)
            out[done + i] = p[i].ch;
    });
}

int vio_scroll_up(int top, int left, int bottom, int right, unsigned lines, ScreenCell blank)
{
    if (!valid_rect(top, left, bottom, right))
        return 1;
    unsigned height = unsigned(bottom - top + 1);
    // Brings kVioClear down to the height, so no row is left to move and the fill below blanks the
    // whole rectangle.
    if (lines > height)
        lines = height;
    if (top == 0 && bottom == kRows - 1 && left == 0 && right == vio.cols - 1) {
        // The whole screen: turn the ring, then blank the rows that came in.
        vio.origin = std::int16_t((vio.origin + int(lines)) % kRows);
    } else {
        int width = right - left + 1;
        // Going from the top down reads each source row before it is overwritten.
        for (int r = top; r + int(lines) <= bottom; ++r)
            std::memmove(vio_row(r) + left, vio_row(r + int(lines)) + left, sizeof(ScreenCell) * width);
    }
    // vio_row already uses the new origin here, so after a turn of the ring these are the rows
    // that were at the top.
    for (int r = bottom - int(lines) + 1; r <= bottom; ++r)
        fill_cells(r, left, right, blank);
    mark_rows(top, bottom);
    return 0;
}

namespace {

// Shifts the cells of each row of the rectangle sideways by count, towards
// the right or the left, blanking the cells left behind.
int shift_rows(int top, int left, int bottom, int right, unsigned count, ScreenCell blank, bool to_right)
{
    if (!valid_rect(top, left, bottom, right))
        return 1;
    int width = right - left + 1;
    int n = int(std::min<unsigned>(count, unsigned(width)));
    for (int r = top; r <= bottom; ++r) {
        ScreenCell* cells = vio_row(r) + left;
        if (to_right) {
            // Source and target overlap, hence memmove. With width 10 and count 3, cells 0-6 move
            // to 3-9 and 0-2 are blanked; a count of the full width or more blanks the row.
            std::memmove(cells + n, cells, sizeof(ScreenCell) * (width - n));
            fill_run(cells, n, blank);
        } else {
            std::memmove(cells, cells + n, sizeof(ScreenCell) * (width - n));
            fill_run(cells + width - n, n, blank);
        }
    }
    mark_rows(top, bottom);
    return 0;
}

}  // namespace

int vio_scroll_right(int top, int left, int bottom, int right, unsigned count, ScreenCell blank)
{
    return shift_rows(top, left, bottom, right, count, blank, true);
}

int vio_scroll_left(int top, int left, int bottom, int right, unsigned count, ScreenCell blank)
{
    return shift_rows(top, left, bottom, right, count, blank, false);
}

void vio_set_width(int cols)
{
    // The cells themselves are untouched: those beyond a narrower width stay stored and show again
    // when it grows.
    vio.cols = std::int16_t(std::clamp(cols, 1, kCols));
    vio.changed_rows = kAllRows;
}

ScreenCell* vio_get_buf()
{
    if (vio.origin != 0) {
        // Brings the row stored at `origin` to the front. Row pointers obtained earlier then refer
        // to other screen rows, and the order returned lasts until the next whole-screen scroll
        // turns the ring.
        std::rotate(vio.cells, vio.cells + vio.origin * kCols, vio.cells + kRows * kCols);
        vio.origin = 0;
    }
    return vio.cells;
}

void vio_show_buf(int offset, int length)
{
    constexpr int kRowBytes = kCols * int(sizeof(ScreenCell));
    if (length <= 0 || offset < 0)
        return;
    int first = offset / kRowBytes;
    // The - 1 keeps a range that ends exactly at a row boundary from marking the next row. A row
    // is 1056 bytes, so offset 1056 with length 1056 marks row 1 alone.
    int last = std::min((offset + length - 1) / kRowBytes, kRows - 1);
    if (first < kRows)
        mark_rows(first, last);
}

CursorType vio_get_cursor_type()
{
    return vio.cursor_type;
}

void vio_set_cursor_type(CursorType type)
{
    vio.cursor_type = type;
    vio.cursor_changed = true;
}

void vio_get_cell_size(int& height, int& width)
{
    height = vio.cell_height;
    width = vio.cell_width;
}

}  // namespace zem
