#include "emulator/host_input.h"

#include <cstring>

#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "emulator/byte_set.h"
#include "emulator/charsets.h"
#include "emulator/media_copy.h"
#include "emulator/printer_modes.h"
#include "emulator/reports.h"
#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"
#include "emulator/unicode_cells.h"
#include "emulator/vt52.h"

namespace zem {

HostInputState host;

namespace {

// Second bytes that complete an escape sequence at once; among them the
// introducers of the control strings (DCS, OSC, PM, APC, SOS).
constexpr char kEscFinals[] = "=>~cnoNO}|/\\DMEHPZ78]^_X";

constexpr ByteSet kFinals = byte_set(kEscFinals);

// The 8-bit controls a VT220 folds into ESC and a letter; 0 for the rest.
std::uint8_t c1_letter(std::uint8_t b)
{
    switch (b) {
    case 0x84: return 'D';   // IND
    case 0x85: return 'E';   // NEL
    case 0x88: return 'H';   // HTS
    case 0x8D: return 'M';   // RI
    case 0x8E: return 'N';   // SS2
    case 0x8F: return 'O';   // SS3
    case 0x90: return 'P';   // DCS
    case 0x98: return 'X';   // SOS
    case 0x9B: return '[';   // CSI
    case 0x9C: return '\\';  // ST
    case 0x9D: return ']';   // OSC
    case 0x9E: return '^';   // PM
    case 0x9F: return '_';   // APC
    default: return 0;
    }
}

// Right half of a character on a double-width row: line-drawing pieces and a
// few symbols continue, everything else is followed by a space.
std::uint8_t right_half(std::uint8_t c)
{
    switch (c) {
    case '-': return '-';
    case '_': return '_';
    case 0xC0: return 0xC4;
    case 0xDA: return 0xC4;
    case '=': return '=';
    case 0xC4: return 0xC4;
    case 0xCD: return 0xCD;
    default: return ' ';
    }
}

void clear_sequence()
{
    host.esc_count = 0;
    host.esc_buffer[0] = 0;
}

void start_sequence()
{
    host.esc_buffer[0] = ESC;
    host.esc_buffer[1] = 0;
    host.esc_count = 1;
}

void store(std::uint8_t b)
{
    host.esc_buffer[host.esc_count++] = b;
    host.esc_buffer[host.esc_count] = 0;
}

void run_sequence(Hwnd window)
{
    execute_sequence(window);
    clear_sequence();
}

void run_vt52()
{
    execute_vt52();
    clear_sequence();
}

void printer_echo(std::uint8_t b)
{
    if (printing())
        printer_put_char(b);
}

// A write over half of a wide character leaves the other half blank: before
// one that starts at col, the left half; after one that ends before col,
// the right. Every run of text pays one test of a cell for each.
inline void cut_wide_before(ScreenCell* cells, int col)
{
    if (col > 0 && col < kCols && (cells[col].ext & kWideRight)) [[unlikely]] {
        ScreenCell& left = cells[col - 1];
        left.ch = ' ';
        left.uc = 0;
        left.ext &= std::uint8_t(~kWideLeft);
    }
}

inline void cut_wide_after(ScreenCell* cells, int col)
{
    if (col < kCols && (cells[col].ext & kWideRight)) [[unlikely]]
        cells[col].ext &= std::uint8_t(~kWideRight);
}

// A character after one written in the last column with autowrap on starts
// the next line, as IND goes down.
void wrap_to_next_line()
{
    auto_print_row(term.cursor_row);
    if (index_row())
        term.line_attr[term.cursor_row] = 0;
    term.cursor_col = 0;
}

void line_feed()
{
    auto_print_row(term.cursor_row);
    if (index_row())
        term.line_attr[term.cursor_row] = 0;
    if (term.newline_mode)
        term.cursor_col = 0;
    move_cursor(term.cursor_row, term.cursor_col);
}

// Tab stops count characters: on a double-width row the stop after
// character c is the first stop beyond c, in the cells of that character.
void horizontal_tab()
{
    const int width = char_width(term.cursor_row);
    const int chars = term.line_length / width;
    int next = cursor_char() + 1;
    while (next < chars && !term.tab_stops[next])
        ++next;
    if (next >= chars)
        next = chars - 1;
    const int col = term.cursor_col;
    const int stop = next * width;
    if (term.insert_mode) {
        // Only the blanks up to the stop; at the last stop there are none.
        if (stop > col)
            insert_cells(stop - col);
    }
    move_cursor(term.cursor_row, stop);
}

// One byte from 0x20 up, by how much of a sequence has been collected.
void dispatch_byte(Hwnd window, std::uint8_t b)
{
    const bool vt52 = settings.terminal == kVt52;
    switch (host.esc_count) {
    case 0:
        if (host.dcs_active) {
            if (host.dcs_count < kDcsBufferSize) {
                host.dcs_buffer[host.dcs_count++] = b;
                host.dcs_buffer[host.dcs_count] = 0;
            }
        } else if (host.skipped_string == SkippedString::none) {
            display_char(b);
        }
        return;
    case 1:
        store(b);
        // An escape sequence other than the string terminator ends the
        // string unfinished and is carried out on its own.
        if (in_control_string() && b != '\\' && b != '/')
            abandon_control_string();
        if (vt52) {
            if (b != 'Y')
                run_vt52();
        } else if (kFinals.contains(b)) {
            run_sequence(window);
            if (b == 'P')
                host.dcs_count = 0;
        }
        return;
    case 2:
        store(b);
        if (vt52)
            return;
        if (host.esc_buffer[1] == '[' ? b >= 0x40 : b >= 0x30)
            run_sequence(window);
        return;
    case 3:
        if (vt52) {
            store(b);
            run_vt52();
            return;
        }
        break;
    default:
        if (vt52) {
            clear_sequence();
            return;
        }
        break;
    }
    if (host.esc_count >= kEscBufferSize) {
        clear_sequence();
        return;
    }
    store(b);
    if (host.esc_buffer[1] == '[' ? b >= 0x40 : b >= 0x30)
        run_sequence(window);
}

// A run of plain characters on a single-width row, in the ground state with
// neither a printer mode nor insert mode on: each character is one cell
// store, and the cursor is placed once after the run. The last column is
// left to display_char, which arms the wrap. Returns where the run ended.
[[gnu::noinline]] int display_run(const std::uint8_t* bytes, int i, int count)
{
    if (printing() || term.insert_mode || term.pending_wrap || term.single_shift || term.line_attr[term.cursor_row] != 0)
        return i;
    const int row = term.cursor_row;
    const int first = term.cursor_col;
    // Up to the last column.
    const int room = term.line_length - 1 - first;
    const int limit = std::min(count - i, room);
    const std::uint8_t* run = bytes + i;
    const std::uint8_t protect = term.protect;
    ScreenCell* cells = vio_row(row) + first;
    std::uint8_t* protection = term.row_protect[row] + first;
    static_assert(sizeof(ScreenCell) == sizeof(std::uint64_t));
    std::uint64_t base;
    std::memcpy(&base, &term.write_cell, sizeof base);
    base &= ~std::uint64_t(0xFF);  // the character is the cell's first byte
    // ASCII in GL (or no translation at all) shows each byte as itself.
    const bool as_is = settings.charset == kCharsetIbm || term.gl_is_ascii;
    const std::uint8_t* glyphs = term.xlat;
    const auto write_run = [&](auto glyph) {
        int n = 0;
        for (; n < limit; ++n) {
            const unsigned b = run[n];
            if (b - 0x20u > 0x7Fu - 0x20u)
                break;
            const std::uint64_t cell = base | glyph(b);
            std::memcpy(static_cast<void*>(cells + n), &cell, sizeof cell);
        }
        return n;
    };
    cut_wide_before(cells - first, first);
    const int n = as_is ? write_run([](unsigned b) { return b; })
                        : write_run([glyphs](unsigned b) { return unsigned(glyphs[b]); });
    if (n > 0) {
        cut_wide_after(cells - first, first + n);
        std::memset(protection, protect, std::size_t(n));
        // The run ends left of the last column.
        vio.changed_rows |= 1u << row;
        term.cursor_col = std::int16_t(first + n);
        vio_set_cursor_pos(row, first + n);
    }
    return i + n;
}

// The length of the well-formed UTF-8 character at p (0 if there is none in
// the n bytes), its code in c.
int utf8_at(const std::uint8_t* p, int n, char32_t& c)
{
    const unsigned b = p[0];
    const auto cont = [p](int k) { return (p[k] & 0xC0u) == 0x80u; };
    if (b >= 0xC2 && b <= 0xDF && n >= 2 && cont(1)) {
        c = ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && n >= 3 && cont(1) && cont(2)) {
        c = ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4 && n >= 4 && cont(1) && cont(2) && cont(3)) {
        c = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        return c >= 0x10000 && c <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// As display_run for UTF-8 text: ASCII and well-formed characters of one or
// two cells go straight into the row; a control, a malformed or cut-off
// character, a combining mark or the last column end the run.
[[gnu::noinline]] int display_utf8_run(const std::uint8_t* bytes, int i, int count)
{
    if (printing() || term.insert_mode || term.pending_wrap || term.single_shift || !term.gl_is_ascii ||
        term.line_attr[term.cursor_row] != 0)
        return i;
    const int row = term.cursor_row;
    const int first = term.cursor_col;
    const int room = term.line_length - 1 - first;
    const std::uint8_t protect = term.protect;
    ScreenCell* cells = vio_row(row) + first;
    std::uint8_t* protection = term.row_protect[row] + first;
    std::uint64_t base;
    std::memcpy(&base, &term.write_cell, sizeof base);
    base &= ~std::uint64_t(0xFF);
    cut_wide_before(cells - first, first);
    int at = i;
    int col = 0;
    while (col < room && at < count) {
        const unsigned b = bytes[at];
        if (b - 0x20u <= 0x7Fu - 0x20u) {
            const std::uint64_t cell = base | b;
            std::memcpy(static_cast<void*>(cells + col), &cell, sizeof cell);
            ++col;
            ++at;
            continue;
        }
        char32_t c = 0;
        const int length = b >= 0xC2 ? utf8_at(bytes + at, count - at, c) : 0;
        if (length == 0 || c < 0xA0)
            break;
        const int columns = unicode_columns(c);
        if (columns == 0 || col + columns > room)
            break;
        ScreenCell cell = term.write_cell;
        set_cell_char(cell, c);
        if (columns == 2) {
            ScreenCell right = term.write_cell;
            cell.ext |= kWideLeft;
            right.ext |= kWideRight;
            cells[col + 1] = right;
        }
        cells[col] = cell;
        col += columns;
        at += length;
    }
    if (col > 0) {
        cut_wide_after(cells - first, first + col);
        std::memset(protection, protect, std::size_t(col));
        vio.changed_rows |= 1u << row;
        term.cursor_col = std::int16_t(first + col);
        vio_set_cursor_pos(row, std::min(first + col, kCols - 1));
    }
    return at;
}

// The parameter and intermediate bytes of a control sequence and its final,
// taken in one loop; controls and 8-bit bytes are left to the byte-by-byte
// path, as is a sequence about to overflow. Returns where it stopped.
[[gnu::noinline]] int collect_control_sequence(Hwnd window, const std::uint8_t* bytes, int i, int count)
{
    int n = host.esc_count;
    for (; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x20 || b >= 0x80 || n >= kEscBufferSize)
            break;
        host.esc_buffer[n++] = b;
        if (b >= 0x40) {
            host.esc_count = std::int16_t(n);
            host.esc_buffer[n] = 0;
            run_sequence(window);
            return i + 1;
        }
    }
    host.esc_count = std::int16_t(n);
    host.esc_buffer[n] = 0;
    return i;
}

// ESC [ has just come and bytes[i] follows. Most sequences are digits and
// separators and end within the block: they run straight from it; any other
// is collected.
int begin_control_sequence(Hwnd window, const std::uint8_t* bytes, int i, int count)
{
    if (in_control_string())
        abandon_control_string();
    if (int length = run_plain_control_sequence(window, bytes + i, count - i))
        return i + length;
    start_sequence();
    store('[');
    return collect_control_sequence(window, bytes, i, count);
}

// A control inside a control string: CAN and SUB cancel the string and then
// act as ever, BEL is the end of an OSC, every other control is dropped.
// Returns whether the control still acts.
[[gnu::noinline]] bool control_in_string(std::uint8_t b)
{
    if (b == CAN || b == SUB) {
        abandon_control_string();
        return true;
    }
    if (b == BEL && host.skipped_string == SkippedString::osc)
        abandon_control_string();
    return false;
}

constexpr char32_t kReplacement = 0xFFFD;

// A character decoded from the host breaks off any sequence being collected.
void utf8_char(char32_t c)
{
    if (host.esc_count != 0)
        clear_sequence();
    display_unicode(c);
}

void utf8_expect(int more, char32_t bits, std::uint8_t low, std::uint8_t high)
{
    host.utf8_more = std::uint8_t(more);
    host.utf8_code = bits;
    host.utf8_low = low;
    host.utf8_high = high;
}

// One byte of UTF-8 host text; returns whether the decoder took it. A byte
// that cannot continue the character begun shows that character as U+FFFD
// and is then taken afresh. The ranges of each second byte leave out
// overlong forms, surrogates and codes beyond U+10FFFF.
bool utf8_byte(std::uint8_t b)
{
    if (host.utf8_more != 0) {
        if (b >= host.utf8_low && b <= host.utf8_high) {
            const char32_t code = (host.utf8_code << 6) | (b & 0x3Fu);
            utf8_expect(host.utf8_more - 1, code, 0x80, 0xBF);
            if (host.utf8_more == 0)
                utf8_char(code);
            return true;
        }
        utf8_expect(0, 0, 0x80, 0xBF);
        utf8_char(kReplacement);
    }
    if (b < 0xC2 || b > 0xF4) {
        if (b < 0x80)
            return false;
        utf8_char(kReplacement);
    } else if (b < 0xE0) {
        utf8_expect(1, b & 0x1Fu, 0x80, 0xBF);
    } else if (b < 0xF0) {
        utf8_expect(2, b & 0x0Fu, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
    } else {
        utf8_expect(3, b & 0x07u, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
    }
    return true;
}

// One byte through the state machine.
void input_byte(Hwnd window, std::uint8_t b)
{
    if (settings.charset == kCharsetUtf8) {
        // Bytes of a control string are its own, whatever they encode.
        if ((b >= 0x80 || host.utf8_more != 0) && !in_control_string() && utf8_byte(b))
            return;
    } else if (settings.charset == kCharsetDec) {
        if (settings.terminal < kVt220) {
            b &= 0x7F;
        } else if (b >= 0x80) {
            clear_sequence();
            if (std::uint8_t letter = c1_letter(b)) {
                start_sequence();
                b = letter;
            }
        }
    }
    if (b >= 0x20)
        dispatch_byte(window, b);
    else if (b == ESC)
        start_sequence();
    else if (b != NUL && (!in_control_string() || control_in_string(b)))
        execute_control(b);
}

}  // namespace

void host_input(Hwnd window, const std::uint8_t* bytes, int count)
{
    if (session_log.log_on)
        log_write(bytes, count);
    int i = 0;
    while (i < count) {
        // Runs of plain text and control sequences take the quick way;
        // everything else goes byte by byte, as does the end of a UTF-8
        // character begun.
        const std::uint8_t b = bytes[i];
        if (host.utf8_more != 0) {
            input_byte(window, bytes[i++]);
            continue;
        }
        if (b == ESC) {
            // ESC [ starts a control sequence at once (a VT52 has none).
            if (i + 1 < count && bytes[i + 1] == '[' && settings.terminal != kVt52) {
                i = begin_control_sequence(window, bytes, i + 2, count);
            } else {
                start_sequence();
                ++i;
            }
            continue;
        }
        int next = i;
        if (host.esc_count == 0) {
            const bool text = b >= 0x20 && !in_control_string();
            if (text && settings.charset == kCharsetUtf8)
                next = display_utf8_run(bytes, i, count);
            else if (text && b <= 0x7F)
                next = display_run(bytes, i, count);
        } else if (host.esc_count == 2 && host.esc_buffer[1] == '[') {
            next = begin_control_sequence(window, bytes, i, count);
        } else if (host.esc_count > 2 && host.esc_buffer[1] == '[') {
            next = collect_control_sequence(window, bytes, i, count);
        } else if (host.esc_count == 1 && b == '[' && settings.terminal != kVt52) {
            next = begin_control_sequence(window, bytes, i + 1, count);
        }
        if (next != i) {
            i = next;
            continue;
        }
        input_byte(window, bytes[i++]);
    }
    printer_flush();
}

namespace {

// A character cell at the cursor, the cursor moved on past it; on a
// double-width row `right` fills the cell after it.
void place_cell(ScreenCell cell, std::uint8_t right)
{
    if (term.pending_wrap) {
        term.pending_wrap = false;
        if (settings.wrap)
            wrap_to_next_line();
    }
    // The state is read once: the stores below may alias any of it.
    const int row = term.cursor_row;
    int col = term.cursor_col;
    const int last = term.line_length - 1;
    const bool wrap = settings.wrap;
    const bool protect = term.protect;
    const bool double_width = term.line_attr[row] != 0;

    cut_wide_before(vio_row(row), col);
    if (term.insert_mode)
        insert_cells(char_width(row));
    cut_wide_after(vio_row(row), col + (double_width ? 2 : 1));
    if (vio_write_cell(cell, row, col) != 0)
        ws_alarm(Alarm::error);
    term.row_protect[row][col] = protect;
    bool pending = false;
    if (col < last)
        ++col;
    else
        pending = wrap;
    if (double_width && !pending) {
        cell.ch = right;
        cell.uc = 0;
        if (vio_write_cell(cell, row, col) != 0)
            ws_alarm(Alarm::error);
        if (col < last)
            ++col;
        else
            pending = wrap;
    }
    term.pending_wrap = pending;
    move_cursor(row, col);
}

// A wide character takes two cells: at the last column it goes to the next
// line first (or, with no autowrap, into the last two cells).
void place_wide(ScreenCell cell)
{
    if (term.pending_wrap) {
        term.pending_wrap = false;
        if (settings.wrap)
            wrap_to_next_line();
    }
    const int last = term.line_length - 1;
    if (term.cursor_col >= last) {
        if (settings.wrap)
            wrap_to_next_line();
        else
            term.cursor_col = std::int16_t(last - 1);
    }
    const int row = term.cursor_row;
    int col = term.cursor_col;
    cut_wide_before(vio_row(row), col);
    if (term.insert_mode && col < kCols)
        insert_cells(2);
    cut_wide_after(vio_row(row), col + 2);
    ScreenCell right = term.write_cell;
    cell.ext |= kWideLeft;
    right.ext |= kWideRight;
    if (col < kCols)
        vio_write_cell(cell, row, col);
    if (col + 1 < kCols)
        vio_write_cell(right, row, col + 1);
    term.row_protect[row][col] = term.row_protect[row][col + 1] = term.protect;
    col += 2;
    bool pending = false;
    if (col > last) {
        col = last;
        pending = settings.wrap;
    }
    term.pending_wrap = pending;
    move_cursor(row, col);
}

// A combining mark joins the character left of the cursor (under it when a
// wrap is pending); false when there is none.
bool join_mark(char32_t mark)
{
    const int row = term.cursor_row;
    int col = term.cursor_col;
    if (!term.pending_wrap)
        col -= char_width(row);
    if (col < 0 || col >= kCols)
        return false;
    ScreenCell* cells = vio_row(row);
    if ((cells[col].ext & kWideRight) && col > 0)
        --col;
    ScreenCell cell = cells[col];
    if (add_mark(cell, mark))
        vio_write_cell(cell, row, col);
    return true;
}

}  // namespace

void display_char(std::uint8_t b)
{
    std::uint8_t c = b;
    if (settings.charset != kCharsetIbm) {
        c = term.xlat[b];
        if (term.single_shift != 0) {
            c = charset_tables[term.g_sets[term.single_shift]][b & 0x7F];
            term.single_shift = 0;
        }
    }
    if (printing()) {
        printer_put_char(c);
        if (term.printer_controller)
            return;
    }
    ScreenCell cell = term.write_cell;
    cell.ch = c;
    place_cell(cell, right_half(c));
}

void display_unicode(char32_t c)
{
    term.single_shift = 0;
    // C1 controls come only as 7-bit escapes in UTF-8 text.
    if (c >= 0x80 && c < 0xA0)
        return;
    const int columns = unicode_columns(c);
    if (columns == 0 && join_mark(c))
        return;
    ScreenCell cell = term.write_cell;
    set_cell_char(cell, c);
    if (printing()) {
        printer_put_char(cell.ch);
        if (term.printer_controller)
            return;
    }
    if (columns == 2 && term.line_attr[term.cursor_row] == 0)
        place_wide(cell);
    else
        place_cell(cell, cell.uc != 0 ? ' ' : right_half(cell.ch));
}

void execute_control(std::uint8_t b)
{
    const bool controller = term.printer_controller;
    switch (b) {
    case ENQ:
        send_answerback();
        return;
    case BEL:
        if (settings.bell && !controller)
            ws_alarm(Alarm::note);
        return;
    case BS:
        if (!controller && term.cursor_col > 0)
            move_cursor(term.cursor_row, term.cursor_col - char_width(term.cursor_row));
        term.pending_wrap = false;
        break;
    case HT:
        if (!controller)
            horizontal_tab();
        break;
    case LF:
    case VT:
    case FF:
        if (!controller)
            line_feed();
        term.pending_wrap = false;
        break;
    case CR:
        if (!controller)
            move_cursor(term.cursor_row, 0);
        term.pending_wrap = false;
        break;
    case SO:
        invoke_gl(1);
        return;
    case SI:
        invoke_gl(0);
        return;
    case CAN:
        clear_sequence();
        return;
    case SUB:
        display_char(0xA8);
        clear_sequence();
        return;
    default:
        break;
    }
    printer_echo(b);
}

}  // namespace zem
