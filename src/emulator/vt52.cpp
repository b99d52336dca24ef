#include "emulator/vt52.h"

#include <algorithm>

#include "comm/com_port.h"
#include "config/settings.h"
#include "emulator/charsets.h"
#include "emulator/host_input.h"
#include "emulator/printer_modes.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"

namespace zem {

namespace {

// ESC F and ESC G: the set invoked into GL becomes graphics or ASCII.
void designate_gl(CharsetId table)
{
    // The table replaces the set that gl_index selects, and the same index is invoked again; the
    // index itself does not change.
    term.g_sets[term.gl_index] = table;
    invoke_gl(term.gl_index);
}

// Cursor and screen functions, which do nothing in printer controller mode.
void cursor_function(std::uint8_t letter)
{
    const int row = term.cursor_row;
    const int col = term.cursor_col;
    const int width = char_width(row);  // a double-width row counts characters
    switch (letter) {
    case 'A':
        if (row > 0)
            move_cursor(row - 1, col);
        break;
    case 'B':
        if (row < kRows - 1)
            move_cursor(row + 1, col);
        break;
    case 'C':
        if (col < term.line_length - width)
            move_cursor(row, col + width);
        break;
    case 'D':
        if (col > 0)
            move_cursor(row, col - width);
        break;
    case 'H':
        move_cursor(0, 0);
        break;
    case 'I':
        if (row > 0)
            move_cursor(row - 1, col);
        else
            scroll_area(0, 0, kRows - 1, term.line_length - 1, 1, 1);
        break;
    case 'J':
        scroll_area(row, col, row, term.line_length - 1, 0, 0);
        if (row < kRows - 1)
            scroll_area(row + 1, 0, kRows - 1, term.line_length - 1, 0, 0);
        break;
    case 'K':
        scroll_area(row, col, row, term.line_length - 1, 0, 0);
        break;
    case 'Y': {
        // The coordinates come straight from the line; off-screen ones stop
        // at the last row and column.
        const int to_row = std::clamp(host.esc_buffer[2] - 32, 0, kRows - 1);
        move_cursor(to_row, (host.esc_buffer[3] - 32) * char_width(to_row));
        break;
    }
    }
}

}  // namespace

void execute_vt52()
{
    // This comes before the switch, so printing() answers for the state before the sequence: an
    // ESC X is judged while controller mode still holds.
    if (printing())
        print_sequence();

    const std::uint8_t letter = host.esc_buffer[1];
    switch (letter) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'I':
    case 'J':
    case 'K':
    case 'Y':
        if (!term.printer_controller)
            cursor_function(letter);
        break;
    case 'Z':
        // Identify: ESC / Z.
        if (com.open_port > 0) {
            com_put_char(ESC);
            com_put_string("/Z");
        }
        break;
    case 'F': designate_gl(kDecGraphicsSet); break;
    case 'G': designate_gl(kAsciiSet); break;
    case '=': term.keypad_app = true; break;
    case '>': term.keypad_app = false; break;
    // Leaves VT52 mode for the terminal type kept in term.ansi_terminal.
    case '<': settings.terminal = term.ansi_terminal; break;
    case '^': auto_print_on(); break;
    case '_': auto_print_off(); break;
    case 'W': printer_controller_on(); break;
    case 'X': printer_controller_off(); break;
    }
    // Reached for unknown letters too, which match no case and are simply dropped.
    host.esc_count = 0;
    host.esc_buffer[0] = 0;
}

}  // namespace zem
