#include "emulator/vio.h"

#include <algorithm>
#include <cstring>

namespace zem {

Vio vio;

namespace {

void mark_rows(int top, int bottom)
{
    for (int r = top; r <= bottom; ++r)
        vio.changed_rows |= 1u << r;
}

bool valid_rect(int top, int left, int bottom, int right)
{
    return vio_in_screen(top, left) && vio_in_screen(bottom, right) && top <= bottom &&
           left <= right;
}

ScreenCell* cell_at(int row, int col)
{
    return &vio.cells[row * kCols + col];
}

void fill_cells(int row, int left, int right, ScreenCell blank)
{
    std::fill(cell_at(row, left), cell_at(row, right) + 1, blank);
}

}  // namespace

int vio_write_n_cell(ScreenCell cell, int times, int row, int col)
{
    if (!vio_in_screen(row, col) || times < 0)
        return 1;
    int first = row * kCols + col;
    int count = std::min(times, kRows * kCols - first);
    std::fill(vio.cells + first, vio.cells + first + count, cell);
    if (count > 0)
        mark_rows(row, (first + count - 1) / kCols);
    return 0;
}

int vio_write_n_char(std::uint8_t ch, int times, int row, int col)
{
    if (!vio_in_screen(row, col) || times < 0)
        return 1;
    int first = row * kCols + col;
    int count = std::min(times, kRows * kCols - first);
    for (int i = 0; i < count; ++i)
        vio.cells[first + i].ch = ch;
    if (count > 0)
        mark_rows(row, (first + count - 1) / kCols);
    return 0;
}

int vio_read_cell_str(ScreenCell* out, int count, int row, int col)
{
    if (!vio_in_screen(row, col) || count < 0)
        return 1;
    int first = row * kCols + col;
    count = std::min(count, kRows * kCols - first);
    std::copy(vio.cells + first, vio.cells + first + count, out);
    return 0;
}

int vio_read_char_str(std::uint8_t* out, int count, int row, int col)
{
    if (!vio_in_screen(row, col) || count < 0)
        return 1;
    int first = row * kCols + col;
    count = std::min(count, kRows * kCols - first);
    for (int i = 0; i < count; ++i)
        out[i] = vio.cells[first + i].ch;
    return 0;
}

int vio_scroll_up(int top, int left, int bottom, int right, unsigned lines, ScreenCell blank)
{
    if (!valid_rect(top, left, bottom, right))
        return 1;
    unsigned height = unsigned(bottom - top + 1);
    if (lines > height)
        lines = height;
    int width = right - left + 1;
    for (int r = top; r + int(lines) <= bottom; ++r)
        std::memmove(cell_at(r, left), cell_at(r + int(lines), left), sizeof(ScreenCell) * width);
    for (int r = bottom - int(lines) + 1; r <= bottom; ++r)
        fill_cells(r, left, right, blank);
    mark_rows(top, bottom);
    return 0;
}

int vio_scroll_right(int top, int left, int bottom, int right, unsigned count, ScreenCell blank)
{
    if (!valid_rect(top, left, bottom, right))
        return 1;
    int width = right - left + 1;
    int n = int(std::min<unsigned>(count, unsigned(width)));
    for (int r = top; r <= bottom; ++r) {
        std::memmove(cell_at(r, left + n), cell_at(r, left), sizeof(ScreenCell) * (width - n));
        if (n > 0)
            fill_cells(r, left, left + n - 1, blank);
    }
    mark_rows(top, bottom);
    return 0;
}

int vio_scroll_left(int top, int left, int bottom, int right, unsigned count, ScreenCell blank)
{
    if (!valid_rect(top, left, bottom, right))
        return 1;
    int width = right - left + 1;
    int n = int(std::min<unsigned>(count, unsigned(width)));
    for (int r = top; r <= bottom; ++r) {
        std::memmove(cell_at(r, left), cell_at(r, left + n), sizeof(ScreenCell) * (width - n));
        if (n > 0)
            fill_cells(r, right - n + 1, right, blank);
    }
    mark_rows(top, bottom);
    return 0;
}

ScreenCell* vio_get_buf()
{
    return vio.cells;
}

void vio_show_buf(int offset, int length)
{
    constexpr int kRowBytes = kCols * int(sizeof(ScreenCell));
    if (length <= 0 || offset < 0)
        return;
    int first = offset / kRowBytes;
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
