/*
 * Carries out escape sequences collected in host.esc_buffer, choosing the action by the byte after
 * ESC. The actions change the shared term, host and settings, which the display code reads for the
 * characters that follow. The start of a control string only prepares host for it; host_input then
 * collects or drops the bytes until the terminator arrives here as a sequence of its own.
 */
#include <algorithm>
#include <iterator>

#include "config/settings.h"
#include "emulator/charsets.h"
#include "emulator/host_input.h"
#include "emulator/reports.h"
#include "emulator/user_keys.h"
#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"

namespace zem {

namespace {

void index()
{
    index_row();
    move_cursor(term.cursor_row, term.cursor_col);
}

// As IND, to column 0; where the region scrolls, the cursor goes to its
// bottom margin.
void next_line()
{
    if (index_row())
        term.cursor_row = term.bottom_margin;
    move_cursor(term.cursor_row, 0);
}

void reverse_index()
{
    // With the top margin at row 5, a cursor on row 8 goes to 7 and one on row 3 to 2; on row 5
    // the region scrolls instead.
    const int row = term.cursor_row;
    if (row > term.top_margin || (row < term.top_margin && row > 0))
        move_cursor(row - 1, term.cursor_col);
    else
        scroll_area(term.top_margin, 0, term.bottom_margin, term.line_length - 1, 1, 1);
}

void save_cursor()
{
    SavedCursor& s = term.saved;
    s.row = term.cursor_row;
    s.col = term.cursor_col;
    s.renditions = term.renditions;
    s.gl_index = term.gl_index;
    s.gr_index = term.gr_index;
    std::copy(std::begin(term.g_sets), std::end(term.g_sets), s.g_sets);
    s.wrap = settings.wrap;
    s.origin_mode = term.origin_mode;
    s.protect = term.protect;
    term.saved_valid = true;
}

// A wrap pending at the position left does not follow the cursor back.
void restore_cursor()
{
    if (!term.saved_valid)
        term.saved = {};  // nothing saved yet: the start-up state
    term.pending_wrap = false;
    const SavedCursor& s = term.saved;
    term.renditions = s.renditions;
    term.gl_index = s.gl_index;
    term.gr_index = s.gr_index;
    std::copy(std::begin(s.g_sets), std::end(s.g_sets), term.g_sets);
    settings.wrap = s.wrap;
    term.origin_mode = s.origin_mode;
    term.protect = s.protect;
    // The translation follows from the invoked sets and the write cell from the renditions, so
    // both are rebuilt only after those have been copied back.
    reload_xlat();
    make_attribute(term.renditions, term.write_cell);
    move_cursor(s.row, s.col);
}

// ESC P starts a device control string, ESC \ or ESC / ends it; only a
// VT220 collects them, a VT100 shows their bytes as text.
void start_device_control_string()
{
    if (settings.terminal != kVt220)
        return;
    // dispatch_byte sets dcs_count to 0 once this sequence has run, so collecting starts at the
    // front of the cleared buffer.
    std::fill(std::begin(host.dcs_buffer), std::end(host.dcs_buffer), 0);
    host.dcs_active = true;
}

void end_control_string()
{
    // Only a terminated string gets this far: when another escape sequence breaks one off,
    // dispatch_byte abandons it first and no keys are defined.
    if (host.dcs_active && settings.terminal == kVt220)
        define_user_keys(host.dcs_buffer);
    abandon_control_string();
}

}  // namespace

void execute_escape(Hwnd)
{
    const bool controller = term.printer_controller;
    const std::uint8_t* b = host.esc_buffer;
    switch (b[1]) {
    case 'D':
        if (!controller) {
            index();
            // Left set, it would make place_cell wrap at the next character and go down a second
            // line.
            term.pending_wrap = false;
        }
        break;
    case 'E':
        if (!controller) {
            next_line();
            term.pending_wrap = false;
        }
        break;
    case 'M':
        if (!controller) {
            reverse_index();
            term.pending_wrap = false;
        }
        break;
    // Stops count characters, not cells: on a double-width row, column 16 sets stop 8.
    case 'H': term.tab_stops[cursor_char()] = 1; break;
    case '7': save_cursor(); break;
    case '8': restore_cursor(); break;
    case '=': term.keypad_app = true; break;
    case '>': term.keypad_app = false; break;
    case 'c': reset_terminal(true); break;
    case '#':
        if (settings.charset != kCharsetIbm)
            execute_line_size(b[2]);
        break;
    case ' ':
        if (b[2] == 'F')
            set_reply_form(true);
        else if (b[2] == 'G')
            set_reply_form(false);
        break;
    case 'P': start_device_control_string(); break;
    // Kept apart from the other skipped strings because BEL ends this one too.
    case ']': host.skipped_string = SkippedString::osc; break;
    case '^':
    case '_':
    case 'X': host.skipped_string = SkippedString::other; break;
    case '\\':
    case '/': end_control_string(); break;
    case 'Z': primary_device_attributes(); break;
    // The number is the G set display_char takes the next character from; it then returns to 0, no
    // shift.
    case 'N': term.single_shift = 2; break;
    case 'O': term.single_shift = 3; break;
    case 'n': invoke_gl(2); break;
    case 'o': invoke_gl(3); break;
    case '|': invoke_gr(3); break;
    case '}': invoke_gr(2); break;
    case '~': invoke_gr(1); break;
    }
}

}  // namespace zem
