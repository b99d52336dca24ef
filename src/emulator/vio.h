// The character-cell screen: 24 rows of 80 cells, or 132 in 132-column mode,
// in plain memory, the cursor, and a record of what changed since the view
// last painted.
#pragma once

#include <cstdint>

namespace zem {

// A cell is 8 bytes: the plain case (a code page 437 glyph, uc 0) is one
// 64-bit store, and a character beyond code page 437 needs no side table.
struct ScreenCell {
    std::uint8_t ch = ' ';     // code page 437 glyph; with uc set, the nearest one
    std::uint8_t attr = 0x07;  // low nibble foreground, high nibble background
    std::uint8_t ext = 0;      // bit 7 underline, kWideLeft, kWideRight
    std::uint8_t look = 0;     // renditions only the window shows: kLookBold, kLookBlink
    // 0: the character is ch's glyph. Else the Unicode character shown, or
    // from kClusterBase up a character with combining marks (cell_chars).
    char32_t uc = 0;
};
static_assert(sizeof(ScreenCell) == 8);

constexpr int kRows = 24;
// Cells a row holds: the widest screen. The screen shows the first vio.cols.
constexpr int kCols = 132;
constexpr int kNarrowCols = 80;
constexpr std::uint8_t kUnderline = 0x80;
// Bits of `ext`: the two cells of an East Asian wide character.
constexpr std::uint8_t kWideLeft = 0x40;
constexpr std::uint8_t kWideRight = 0x20;
constexpr char32_t kClusterBase = 0x110000;
// Bits of `look`. Bold is also in the colour; the window adds the weight.
constexpr std::uint8_t kLookBold = 0x01;
constexpr std::uint8_t kLookBlink = 0x02;
constexpr unsigned kVioClear = 0xFFFF;  // scroll count that clears the rectangle

struct CursorType {
    std::int16_t start = 0;
    std::int16_t end = 15;
    std::int16_t width = 0;
    std::uint16_t attr = 0;  // 0xFFFF hides the cursor
};

struct Vio {
    // The rows are kept as a ring: screen row r is stored at row
    // (origin + r) % kRows, so scrolling the whole screen moves no cells.
    ScreenCell cells[kRows * kCols]{};
    std::int16_t origin = 0;
    std::int16_t cols = kNarrowCols;  // the width shown; cells beyond it are off the screen
    std::int16_t cursor_row = 0;
    std::int16_t cursor_col = 0;
    CursorType cursor_type;
    std::int16_t cell_height = 16;
    std::int16_t cell_width = 8;
    std::uint32_t changed_rows = 0;  // bit r: row r needs repainting
    bool cursor_changed = false;
};

extern Vio vio;

constexpr std::uint32_t kAllRows = (1u << kRows) - 1;

inline bool vio_in_screen(int row, int col)
{
    return row >= 0 && row < kRows && col >= 0 && col < vio.cols;
}

// The width shown, at most kCols; every row is to be painted again.
void vio_set_width(int cols);

// What a line that tells the far end the window's size reports.
struct ScreenSize {
    int cols;
    int rows;
};

inline ScreenSize vio_screen_size()
{
    return {vio.cols, kRows};
}

// The cells of a screen row.
inline ScreenCell* vio_row(int row)
{
    int r = row + vio.origin;
    if (r >= kRows)
        r -= kRows;
    return vio.cells + r * kCols;
}

inline const ScreenCell& vio_cell(int row, int col)
{
    return vio_row(row)[col];
}

// Operations return 0 on success, non-zero when asked for a place off the grid.

// Writes count cells from (row, col) onwards, continuing on the next rows
// from their first column once a row's shown width is full.
int vio_write_cell_str(const ScreenCell* cells, int count, int row, int col);

// One cell: what every displayed character costs.
inline int vio_write_cell(const ScreenCell& cell, int row, int col)
{
    if (!vio_in_screen(row, col))
        return 1;
    vio_row(row)[col] = cell;
    vio.changed_rows |= 1u << row;
    return 0;
}

inline void vio_set_cursor_pos(int row, int col)
{
    vio.cursor_row = static_cast<std::int16_t>(row);
    vio.cursor_col = static_cast<std::int16_t>(col);
    vio.cursor_changed = true;
}

int vio_write_n_cell(ScreenCell cell, int times, int row, int col);
// A code page 437 character into cells, their attributes kept.
int vio_write_n_char(std::uint8_t ch, int times, int row, int col);
int vio_read_cell_str(ScreenCell* out, int count, int row, int col);
int vio_read_char_str(std::uint8_t* out, int count, int row, int col);

// Rows of the rectangle move up by lines; vacated rows take blank. A count of
// kVioClear (or at least the height) clears the rectangle.
int vio_scroll_up(int top, int left, int bottom, int right, unsigned lines, ScreenCell blank);
// Cells of the rectangle move right (or left) by count; vacated cells take blank.
int vio_scroll_right(int top, int left, int bottom, int right, unsigned count, ScreenCell blank);
int vio_scroll_left(int top, int left, int bottom, int right, unsigned count, ScreenCell blank);

// Direct access: row r starts at cell kCols * r (the ring is straightened
// first), whatever the width shown. vio_show_buf redraws a byte range.
ScreenCell* vio_get_buf();
void vio_show_buf(int offset, int length);

CursorType vio_get_cursor_type();
void vio_set_cursor_type(CursorType type);
void vio_get_cell_size(int& height, int& width);

}  // namespace zem
