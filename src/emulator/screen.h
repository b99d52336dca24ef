// Screen primitives the interpreters use to place the cursor and to scroll,
// erase, insert and delete cells; the resets, the column switch and the
// screen inversion.
#pragma once

#include <cstdint>

#include "emulator/terminal_state.h"
#include "shell/ws.h"

namespace zem {

// Cells per character on a row. A double-width row holds characters of two
// cells, and every position and count on it is in characters.
inline int char_width(int row)
{
    return term.line_attr[row] != 0 ? 2 : 1;
}

// The cursor's column counted in characters of its row: tab stops and
// position reports count characters.
inline int cursor_char()
{
    return term.cursor_col / char_width(term.cursor_row);
}

// Places the cursor, and the platform cursor with it. Every interpreter keeps the position on the screen; this keeps it there
// also for values the host sent out of range. On a double-width row the
// cursor stands on the first cell of a character, never on its right half.
[[gnu::always_inline]] inline void move_cursor(int row, int col)
{
    row = row < 0 ? 0 : row >= kRows ? kRows - 1 : row;
    col = col < 0 ? 0 : col >= term.line_length ? term.line_length - 1 : col;
    if ((col & 1) != 0 && term.line_attr[row] != 0)
        --col;
    term.cursor_row = std::int16_t(row);
    term.cursor_col = std::int16_t(col);
    vio_set_cursor_pos(row, col);
}
// The cursor row one down, as IND moves it: on the bottom margin, and on the
// last row below it, the region scrolls up instead. Returns whether it did.
// The platform cursor is left to the caller.
bool index_row();
void hide_cursor();
void show_cursor();
void make_attribute(std::uint16_t renditions, ScreenCell& cell);
void update_attributes();
void insert_cells(int n);
void delete_cells(int n);
void erase_area(int top, int left, int bottom, int right);
void scroll_area(int top, int left, int bottom, int right, int lines, int down);
void reset_terminal(bool full);
void set_column_mode(bool wide);
void invert_screen(Hwnd window);
// The colour half of invert_screen: text and background exchanged as the
// inverse screen shows them.
void invert_colours();
// The colours of the configuration (forecolor, backcolor) as the screen
// shows them now: exchanged while it is inverse. SGR 0, 39 and 49, RIS and
// DECSTR return to them; the host never changes them.
void configured_colours(std::int16_t& text, std::int16_t& back);

// Window-system colour index for the low three bits of a background colour;
// the window background is erased with it.
int background_fill_colour(int back_colour);

// What the terminal window's creation does before host input starts:
// character sets, tab stops, a blank screen and the cursor shown.
void init_screen();

}  // namespace zem
