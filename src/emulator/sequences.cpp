/*
 * Carries out one complete terminal sequence: either the one collected in host.esc_buffer, through
 * execute_sequence, or a plain control sequence still in the input bytes, through
 * run_plain_control_sequence. Both have a control sequence's parameters parsed into `parsed`, then
 * meet in execute_parsed_sequence, which sends the printer its copy and hands the final byte to
 * execute_control_sequence. The handlers there read `parsed` and change `term` or the cells of the
 * screen. Parsing has to come first, and the escape buffer is emptied last, once the copy and the
 * action are done with it.
 */
#include "emulator/sequences.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "config/settings.h"
#include "emulator/byte_set.h"
#include "emulator/charsets.h"
#include "emulator/host_input.h"
#include "emulator/media_copy.h"
#include "emulator/printer_modes.h"
#include "emulator/reports.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"

namespace zem {

namespace {

// The media-copy controls that switch the printer mode are not themselves printed.
bool is_printer_switch()
{
    // The match is exact: ESC [ 4 i and ESC [ 5 i are four bytes long, so a form with a private
    // marker, such as ESC [ ? 5 i, is not taken for a switch.
    const auto* b = host.esc_buffer;
    return b[1] == '[' && (b[2] == '4' || b[2] == '5') && b[3] == 'i' && host.esc_count == 4;
}

int first_value()
{
    return param_value(0);
}

// n (default 1) characters of the cursor row, in cells.
int cells_n()
{
    return param_n() * char_width(term.cursor_row);
}

// The row and column a CUP names, kept on the screen.
void cursor_position()
{
    // Parameters count from 1 and the grid from 0; the floor keeps a value of 0 from giving row
    // -1.
    int row = std::max(first_value() - 1, 0);
    int col = parsed.param_count > 1 ? std::max(param_value(1) - 1, 0) : 0;
    // In origin mode row 1 is the top margin and the bottom margin is the limit: with margins 4
    // and 19, row 30 gives min(29 + 4, 19) = 19.
    if (term.origin_mode)
        row = std::min(row + term.top_margin, int(term.bottom_margin));
    else
        row = std::min(row, kRows - 1);
    // The column counts characters of the target row, so the row must be settled first. Where a
    // character takes two cells, column 10 lands on cell 18.
    move_cursor(row, std::min(col * char_width(row), term.line_length - 1));
}

void cursor_up(int n)
{
    int row = term.cursor_row - n;
    move_cursor(std::max(row, int(term.top_margin)), term.cursor_col);
}

void cursor_down(int n)
{
    int row = term.cursor_row + n;
    move_cursor(std::min(row, int(term.bottom_margin)), term.cursor_col);
}

void cursor_forward(int cells)
{
    move_cursor(term.cursor_row, std::min(term.cursor_col + cells, term.line_length - 1));
}

void cursor_back(int cells)
{
    if (term.cursor_col == 0)
        return;
    move_cursor(term.cursor_row, std::max(term.cursor_col - cells, 0));
}

// Gives unprotected cells from (row, from) to (row, to) a space, attributes kept.
void selective_erase_row(int row, int from, int to)
{
    // The test reads the flag stored for each position, not term.protect, so switching protection
    // on or off does not change what is already shielded.
    for (int c = from; c <= to; ++c)
        if (!term.row_protect[row][c])
            vio_write_n_char(' ', 1, row, c);
}

// The last cell of the cursor's character: erasing through the cursor takes
// the right half of a double-width character with it.
int cursor_last_cell()
{
    return term.cursor_col + char_width(term.cursor_row) - 1;
}

void erase_in_display()
{
    const int row = term.cursor_row;
    const int col = term.cursor_col;
    const int through = cursor_last_cell();
    const int last = term.line_length - 1;
    if (parsed.params[0][0] == '?') {
        // The marker has to go before first_value can read the number behind it.
        take_private_marker(0);
        switch (first_value()) {
        case 0:
            selective_erase_row(row, col, last);
            for (int r = row + 1; r < kRows; ++r)
                selective_erase_row(r, 0, last);
            break;
        case 1:
            for (int r = 0; r < row; ++r)
                selective_erase_row(r, 0, last);
            selective_erase_row(row, 0, through);
            break;
        case 2:
            for (int r = 0; r < kRows; ++r)
                selective_erase_row(r, 0, last);
            break;
        }
        return;
    }
    switch (first_value()) {
    case 0:
        // From column 0 the whole row is erased, so its double-width or double-height attribute
        // goes as well; further right, the characters before the cursor still need it.
        if (col == 0)
            term.line_attr[row] = 0;
        erase_area(row, col, row, last);
        // A line count of 0 makes scroll_area clear the rectangle instead of moving it. On the
        // last row there is nothing below, and row + 1 would lie off the grid.
        if (row < kRows - 1)
            scroll_area(row + 1, 0, kRows - 1, last, 0, 0);
        break;
    case 1:
        if (row != 0)
            scroll_area(0, 0, row - 1, last, 0, 0);
        scroll_area(row, 0, row, through, 0, 0);
        break;
    case 2:
        erase_area(0, 0, kRows - 1, last);
        std::fill(std::begin(term.line_attr), std::end(term.line_attr), 0);
        break;
    }
}

void erase_in_line()
{
    const int row = term.cursor_row;
    const int col = term.cursor_col;
    const int through = cursor_last_cell();
    const int last = term.line_length - 1;
    if (parsed.params[0][0] == '?') {
        take_private_marker(0);
        switch (first_value()) {
        case 0: selective_erase_row(row, col, last); break;
        case 1: selective_erase_row(row, 0, through); break;
        case 2: selective_erase_row(row, 0, last); break;
        }
        return;
    }
    switch (first_value()) {
    case 0:
        erase_area(row, col, row, last);
        break;
    case 1:
        erase_area(row, 0, row, through);
        break;
    case 2:
        erase_area(row, 0, row, last);
        break;
    }
}

bool cursor_in_region()
{
    return term.top_margin <= term.cursor_row && term.cursor_row <= term.bottom_margin;
}

void insert_lines(int n)
{
    if (!cursor_in_region())
        return;
    // At most the rows from the cursor to the bottom margin can be inserted: with the cursor on
    // row 20 and the margin at 23, n is cut to 4.
    n = std::min(n, term.bottom_margin - term.cursor_row + 1);
    scroll_area(term.cursor_row, 0, term.bottom_margin, term.line_length - 1, n, 1);
    move_cursor(term.cursor_row, 0);
}

void delete_lines(int n)
{
    if (!cursor_in_region())
        return;
    // Deleting everything down to the margin is a clear, which scroll_area takes as count 0. With
    // the cursor on row 20 and the margin at 23, n = 3 still scrolls, while 4 or more becomes 0.
    if (term.cursor_row == term.bottom_margin || n >= term.bottom_margin - term.cursor_row + 1)
        n = 0;
    scroll_area(term.cursor_row, 0, term.bottom_margin, term.line_length - 1, n, 0);
    move_cursor(term.cursor_row, 0);
}

void select_graphic_rendition()
{
    // Colours in the order of the standard (black, red, green, yellow, blue,
    // magenta, cyan, white) as PC colour numbers.
    static constexpr std::int16_t kAnsiColours[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::int16_t unused_text = 0, unused_back = 0;
    // Parameters apply in order and later ones win: "1;0;4" ends with underline alone, because the
    // 0 drops the bold set before it.
    for (int k = 0; k < parsed.param_count; ++k) {
        int v = param_value(k);
        switch (v) {
        case 0:
            term.renditions = 0;
            configured_colours(term.text_colour, term.back_colour);
            break;
        case 1: term.renditions |= kBold; break;
        case 4: term.renditions |= kUnderlined; break;
        case 5: term.renditions |= kBlink; break;
        case 7: term.renditions |= kReverse; break;
        case 22: term.renditions &= ~kBold; break;
        case 24: term.renditions &= ~kUnderlined; break;
        case 25: term.renditions &= ~kBlink; break;
        case 27: term.renditions &= ~kReverse; break;
        // configured_colours fills in both colours; the one not asked for goes to a throwaway
        // variable, so the current one survives.
        case 39: configured_colours(term.text_colour, unused_back); break;
        case 49: configured_colours(unused_text, term.back_colour); break;
        default:
            // 31 takes entry 1 of the table, PC colour 4. A value outside both ranges changes
            // nothing.
            if (v >= 30 && v <= 37)
                term.text_colour = kAnsiColours[v - 30];
            else if (v >= 40 && v <= 47)
                term.back_colour = kAnsiColours[v - 40];
            break;
        }
    }
    update_attributes();
}

void set_scrolling_region()
{
    int top = parsed.params[0][0] == '\0' ? 0 : std::max(first_value() - 1, 0);
    int bottom = kRows - 1;
    if (parsed.param_count >= 2 && param_value(1) >= 1)
        bottom = std::min(param_value(1) - 1, kRows - 1);
    // "5;20" gives rows 4 to 19. A region needs at least two rows, so equal or reversed margins,
    // such as "10;10", select the whole screen.
    if (top >= bottom) {
        top = 0;
        bottom = kRows - 1;
    }
    term.top_margin = std::int16_t(top);
    term.bottom_margin = std::int16_t(bottom);
    // In printer controller mode the margins still change, but the cursor stays where it is.
    if (!term.printer_controller)
        move_cursor(term.origin_mode ? top : 0, 0);
    term.pending_wrap = false;
}

void select_protection()
{
    // The quote mark comes before the final q and so is stored with the parameter; without it the
    // sequence is ignored here.
    if (std::strchr(parsed.params[0], '"') == nullptr || settings.terminal != kVt220)
        return;
    switch (first_value()) {
    case 1: term.protect = true; break;
    case 0:
    case 2: term.protect = false; break;
    }
}

// Control sequences whose action does nothing in printer controller mode.
constexpr ByteSet kSkippedInController = byte_set("@ABCDHfLMPXc");
// Control sequences that clear a pending wrap.
constexpr ByteSet kClearPendingWrap = byte_set("ABDHfLMPr");

void execute_control_sequence(Hwnd window, int final_byte)
{
    // Returning here also bypasses the pending-wrap step at the end, so a skipped sequence leaves
    // the wrap as it was. 'i' is not in the set, which lets media copy still run in this mode.
    if (term.printer_controller && kSkippedInController.contains(final_byte))
        return;
    switch (final_byte) {
    case '@': insert_cells(cells_n()); break;
    case 'A': cursor_up(param_n()); break;
    case 'B': cursor_down(param_n()); break;
    case 'C': cursor_forward(cells_n()); break;
    case 'D': cursor_back(cells_n()); break;
    case 'H':
    case 'f': cursor_position(); break;
    case 'J': erase_in_display(); break;
    case 'K': erase_in_line(); break;
    case 'L': insert_lines(param_n()); break;
    case 'M': delete_lines(param_n()); break;
    case 'P': delete_cells(cells_n()); break;
    case 'X':
        // The cursor's own cell is the first one erased, hence the - 1. At column 78 of 80, five
        // single-width characters would end at cell 82 and are cut to 79.
        erase_area(term.cursor_row, term.cursor_col, term.cursor_row,
                   std::min(term.cursor_col + cells_n() - 1, term.line_length - 1));
        break;
    case 'c':
        if (parsed.params[0][0] == '>')
            secondary_device_attributes();
        else
            primary_device_attributes();
        break;
    case 'g':
        if (first_value() == 0)
            term.tab_stops[cursor_char()] = 0;
        else if (first_value() == 3)
            std::fill(std::begin(term.tab_stops), std::end(term.tab_stops), 0);
        break;
    case 'h': set_modes(window, true); break;
    case 'l': set_modes(window, false); break;
    case 'i': media_copy(); break;
    case 'm': select_graphic_rendition(); break;
    case 'n': device_status_report(); break;
    case 'p':
        if (parsed.params[0][0] != '!')
            set_conformance_level();
        else if (settings.terminal == kVt220)
            reset_terminal(false);
        break;
    case 'q': select_protection(); break;
    case 'r': set_scrolling_region(); break;
    case 's':
        term.ansi_saved_row = term.cursor_row;
        term.ansi_saved_col = term.cursor_col;
        break;
    case 'u':
        // -1 marks that no position has been saved, in which case the cursor does not move.
        if (term.ansi_saved_row != -1 && term.ansi_saved_col != -1)
            move_cursor(term.ansi_saved_row, term.ansi_saved_col);
        break;
    // An unknown final byte has no effect at all, not even on a pending wrap.
    default:
        return;
    }
    if (kClearPendingWrap.contains(final_byte))
        term.pending_wrap = false;
}

}  // namespace

namespace {

void execute_parsed_sequence(Hwnd window, int final_byte)
{
    // printing() must be tested first: run_plain_control_sequence fills the escape buffer only
    // while printing, so otherwise is_printer_switch would read stale bytes. The copy goes out
    // before the action, under the printer state in force when the sequence arrived.
    if (printing() && !is_printer_switch())
        print_sequence();
    if (final_byte != kNoFinal)
        execute_control_sequence(window, final_byte);
}

}  // namespace

int run_plain_control_sequence(Hwnd window, const std::uint8_t* bytes, int count)
{
    const int length = parse_plain_parameters(bytes, count);
    // Nothing has been executed and the escape buffer is untouched, so the caller can still
    // collect the same bytes one at a time.
    if (length == 0)
        return 0;
    // Only the copy to the printer reads the sequence from the buffer.
    if (printing()) {
        // Rebuilds the sequence as if it had been collected: for "5;10H" the length is 5, the
        // count becomes 7 and the NUL goes to index 7.
        host.esc_buffer[0] = ESC;
        host.esc_buffer[1] = '[';
        std::memcpy(host.esc_buffer + 2, bytes, std::size_t(length));
        host.esc_count = std::int16_t(2 + length);
        host.esc_buffer[host.esc_count] = 0;
    }
    execute_parsed_sequence(window, bytes[length - 1]);
    host.esc_count = 0;
    host.esc_buffer[0] = 0;
    return length;
}

void execute_sequence(Hwnd window)
{
    if (host.esc_buffer[1] == '[') {
        // parse_parameters fills `parsed` and returns the final byte, or kNoFinal, in which case
        // the sequence may be printed but nothing is executed.
        execute_parsed_sequence(window, parse_parameters());
        host.esc_count = 0;
        host.esc_buffer[0] = 0;
        return;
    }
    // No check for a printer switch is needed, since those have '[' as byte 1 and were handled
    // above.
    if (printing())
        print_sequence();
    switch (host.esc_buffer[1]) {
    case '(':
    case ')':
    case '*':
    case '+':
        // The four characters have consecutive codes, so the difference is the index of the set, 0
        // to 3: '*' gives 2, G2.
        designate_charset(host.esc_buffer[1] - '(', host.esc_buffer[2]);
        break;
    default:
        execute_escape(window);
        break;
    }
    host.esc_count = 0;
    host.esc_buffer[0] = 0;
}

}  // namespace zem
