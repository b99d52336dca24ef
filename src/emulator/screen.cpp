/*
 * Carries out the screen operations of the interpreters on the cell array and on the state in
 * term. Cells, line sizes in term.line_attr and the cursor must stay in step, so scrolling moves
 * the sizes with the rows. Colours pass from the configuration into term's text and background
 * colours, and make_attribute combines them with the renditions into the attribute of written
 * cells. Resets, the column switch and the screen inversion are built from these same steps.
 */
#include "emulator/screen.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <span>

#include "config/settings.h"
#include "emulator/charsets.h"
#include "emulator/history.h"
#include "emulator/user_keys.h"

namespace zem {

namespace {

constexpr std::uint8_t kBrightBit = 0x08;

// Window-system colours for the low three bits of the background colour.
// Magenta has no colour of its own in the original table; dark pink is the
// palette's magenta.
constexpr int kFillColours[8] = {-1, 9, 12, 13, 10, 11, 6, -2};

// Looks at the low three bits only, so the bright forms 14 and 15 count as well.
bool is_brown_or_white(int colour)
{
    return (colour & 7) == 6 || (colour & 7) == 7;
}

void error_beep_on_failure(int rc)
{
    if (rc != 0)
        ws_alarm(Alarm::error);
}

}  // namespace

bool index_row()
{
    const int row = term.cursor_row;
    // With the bottom margin at row 9, row 10 moves on to 11, while row 9 scrolls the region and
    // the cursor row stays.
    if (row < term.bottom_margin || (row > term.bottom_margin && row < kRows - 1)) {
        term.cursor_row = std::int16_t(row + 1);
        return false;
    }
    scroll_area(term.top_margin, 0, term.bottom_margin, term.line_length - 1, 1, 0);
    return true;
}

void hide_cursor()
{
    CursorType type = vio_get_cursor_type();
    type.attr = 0xFFFF;
    vio_set_cursor_type(type);
}

void show_cursor()
{
    int height = 0, width = 0;
    vio_get_cell_size(height, width);
    CursorType type = vio_get_cursor_type();
    type.start = 0;
    type.end = std::int16_t(height - 1);
    type.width = 0;
    type.attr = 0;
    vio_set_cursor_type(type);
}

// Fills in the colours, underline and look of the cell and leaves its character alone. The two
// nibbles in term are overwritten as well, whichever cell is passed.
void make_attribute(std::uint16_t renditions, ScreenCell& cell)
{
    int fg = term.text_colour;
    int bg = term.back_colour;
    bool reverse = renditions & kReverse;
    if (reverse)
        std::swap(fg, bg);
    if (renditions & kBold) {
        // Bold brightens whichever nibble holds the text colour of a normal
        // screen, or the background colour of an inverse one.
        bool bold_in_fg = settings.screen ? reverse : !reverse;
        int& nibble = bold_in_fg ? fg : bg;
        // On a normal screen with text 7, background 0 and no bold colour, bold gives 0x0F; with
        // reverse the text colour sits in the background nibble, giving 0xF0.
        nibble = (term.bold_colour != 0 ? term.bold_colour : nibble) | kBrightBit;
    }
    term.fg_nibble = std::int16_t(fg);
    term.bg_nibble = std::int16_t(bg);
    cell.attr = std::uint8_t(((bg & 0x0F) << 4) | (fg & 0x0F));
    if (renditions & kUnderlined)
        cell.ext |= kUnderline;
    else
        cell.ext &= std::uint8_t(~kUnderline);
    cell.look = std::uint8_t(((renditions & kBold) ? kLookBold : 0) | ((renditions & kBlink) ? kLookBlink : 0));
}

void update_attributes()
{
    // Blanks take the plain colours without the renditions, so erased cells come out neither
    // reversed nor bright.
    term.blank_cell.attr = std::uint8_t(((term.back_colour & 0x0F) << 4) | (term.text_colour & 0x0F));
    make_attribute(term.renditions, term.write_cell);
}

void insert_cells(int n)
{
    int room = term.line_length - term.cursor_col;
    // n counts cells. At column 75 of 80 there is room for 5, so 9 becomes 5, and 0 becomes 1. The
    // cursor is kept inside the line, so room is at least 1, as std::clamp needs.
    n = std::clamp(n, 1, room);
    error_beep_on_failure(vio_scroll_right(term.cursor_row, term.cursor_col, term.cursor_row,
                                           term.line_length - 1, unsigned(n), term.blank_cell));
}

void delete_cells(int n)
{
    int room = term.line_length - term.cursor_col;
    n = std::clamp(n, 1, room);
    error_beep_on_failure(vio_scroll_left(term.cursor_row, term.cursor_col, term.cursor_row,
                                          term.line_length - 1, unsigned(n), term.blank_cell));
}

// Clears cells only; the line sizes stay, and a caller that wants them reset does so itself, as
// scroll_area does.
void erase_area(int top, int left, int bottom, int right)
{
    error_beep_on_failure(vio_scroll_up(top, left, bottom, right, kVioClear, term.blank_cell));
}

// Scrolls an area up, or down when down is 1, and blanks the rows set free. A count that is 0,
// negative or at least the height clears the whole area instead, which is how the resets and the
// column switch wipe the screen.
void scroll_area(int top, int left, int bottom, int right, int lines, int down)
{
    top = std::clamp(top, 0, kRows - 1);
    bottom = std::clamp(bottom, 0, kRows - 1);
    if (top > bottom)
        top = bottom;
    left = std::clamp(left, 0, term.line_length - 1);
    right = std::clamp(right, 0, term.line_length - 1);
    if (left > right)
        left = right;
    int height = bottom - top + 1;
    if (lines > height || lines < 0)
        lines = 0;
    if (down != 1)
        down = 0;

    if (lines == 0 || lines == height) {
        std::fill(term.line_attr + top, term.line_attr + bottom + 1, 0);
        erase_area(top, left, bottom, right);
        return;
    }

    // Only an upward scroll of the full screen feeds the history; a clear has returned above. This
    // must come before the sizes and cells move, since the rows leaving are read from their old
    // places.
    if (!down && top == 0 && bottom == kRows - 1 && left == 0 && right == term.line_length - 1)
        for (int r = 0; r < lines; ++r)
            history_keep(vio_row(r), term.line_length, term.line_attr[r]);

    // Sizes travel with their rows. For rows 2 to 9 and 3 lines, up moves entries 5 to 9 onto 2 to
    // 6 and zeroes 7 to 9; down moves 2 to 6 onto 5 to 9 and zeroes 2 to 4. The ranges overlap,
    // hence memmove.
    std::uint8_t* attr = term.line_attr;
    if (down) {
        std::memmove(attr + top + lines, attr + top, std::size_t(height - lines));
        std::fill(attr + top, attr + top + lines, 0);
    } else {
        std::memmove(attr + top, attr + top + lines, std::size_t(height - lines));
        std::fill(attr + bottom - lines + 1, attr + bottom + 1, 0);
    }

    if (!down) {
        error_beep_on_failure(vio_scroll_up(top, left, bottom, right, unsigned(lines), term.blank_cell));
        return;
    }
    // There is no scroll-down service: whole rows move inside the cell array,
    // the cells beyond the width shown with them.
    ScreenCell* cells = vio_get_buf();
    std::memmove(cells + (top + lines) * kCols, cells + top * kCols,
                 sizeof(ScreenCell) * std::size_t((height - lines) * kCols));
    ScreenCell blank{' ', term.blank_cell.attr, 0, 0};
    std::fill(cells + top * kCols, cells + (top + lines) * kCols, blank);
    constexpr int kRowBytes = kCols * int(sizeof(ScreenCell));
    // The cells were changed directly, so the affected rows must be shown explicitly; offset and
    // length are in bytes, not cells.
    vio_show_buf(kRowBytes * top, kRowBytes * height);
}

// The soft reset restores modes, margins, character sets, renditions and colours but leaves the
// text, cursor position and tab stops. A full one also clears the screen, homes the cursor and
// drops the user keys.
void reset_terminal(bool full)
{
    term.insert_mode = false;
    term.origin_mode = false;
    term.keypad_app = false;
    term.cursor_keys_app = false;
    settings.wrap = false;
    term.top_margin = 0;
    term.bottom_margin = kRows - 1;
    term.g_sets[0] = term.g_sets[1] = term.g_sets[2] = term.g_sets[3] = kAsciiSet;
    term.gl_index = 0;
    term.gr_index = 2;
    term.single_shift = 0;
    // The translation keeps its halves until the next shift or designation,
    // so text already in flow after a soft reset looks the same.
    term.renditions = 0;
    term.protect = false;
    configured_colours(term.text_colour, term.back_colour);
    term.fg_nibble = term.text_colour;
    term.bg_nibble = term.back_colour;
    make_attribute(0, term.write_cell);

    // The saved cursor is replaced too and marked valid, so a restore without a new save brings
    // back reset values, not those from before.
    SavedCursor& s = term.saved;
    s = {};
    s.gl_index = term.gl_index;
    s.gr_index = term.gr_index;
    std::copy(std::begin(term.g_sets), std::end(term.g_sets), s.g_sets);
    term.saved_valid = true;

    if (!full)
        return;
    scroll_area(0, 0, kRows - 1, term.line_length - 1, 0, 0);
    move_cursor(0, 0);
    term.pending_wrap = false;
    clear_user_keys();
}

void set_column_mode(bool wide)
{
    // A request for the width already in use does nothing, not even clear the screen.
    if (wide == term.wide_mode)
        return;
    // Cleared at the wider of the two widths, so no old text waits beyond
    // the narrow screen's edge for the next switch.
    if (!wide)
        scroll_area(0, 0, kRows - 1, term.line_length - 1, 0, 0);
    term.line_length = wide ? kMaxColumns : kNarrowCols;
    vio_set_width(term.line_length);
    if (wide)
        scroll_area(0, 0, kRows - 1, term.line_length - 1, 0, 0);
    term.top_margin = 0;
    term.bottom_margin = kRows - 1;
    term.pending_wrap = false;
    term.wide_mode = wide;
    move_cursor(0, 0);
}

int background_fill_colour(int back_colour)
{
    return kFillColours[back_colour & 7];
}

namespace {

void exchange_colours(std::int16_t& text, std::int16_t& back)
{
    // Text 7 on 0 becomes 0 on 15, and a second exchange gives 7 on 0 again. Text that matches the
    // bold colour keeps its bright bit.
    std::swap(text, back);
    if (is_brown_or_white(back))
        back |= kBrightBit;
    if (is_brown_or_white(text) && (text & 7) != term.bold_colour)
        text &= ~kBrightBit;
}

}  // namespace

void invert_colours()
{
    exchange_colours(term.text_colour, term.back_colour);
}

void configured_colours(std::int16_t& text, std::int16_t& back)
{
    text = settings.forecolor;
    back = settings.backcolor;
    if (settings.screen)
        exchange_colours(text, back);
}

// Expects settings.screen to hold the new state already. The colours in term are exchanged first,
// since the attributes and the window fill are derived from them; then the cells on show are
// recoloured row by row.
void invert_screen(Hwnd window)
{
    invert_colours();
    update_attributes();
    ws_fill_client(window, background_fill_colour(term.back_colour));

    const int width = term.line_length;
    for (int r = 0; r < kRows; ++r) {
        ScreenCell row[kCols];
        vio_read_cell_str(row, width, r, 0);
        for (ScreenCell& c : std::span(row, std::size_t(width))) {
            int f = c.attr & 0x0F;
            int b = c.attr >> 4;
            if (is_brown_or_white(f))
                f |= kBrightBit;
            // With a bold colour other than 7, 0x07 turns into 0xF0 and back into 0x07. A bright
            // background in the bold colour stays bright as it becomes the text: with bold colour
            // 4, 0xC0 gives 0x0C.
            if ((b & kBrightBit) && (b & 7) != term.bold_colour)
                b &= ~kBrightBit;
            c.attr = std::uint8_t((f << 4) | b);
        }
        error_beep_on_failure(vio_write_cell_str(row, width, r, 0));
    }
}

void init_screen()
{
    init_charsets();
    std::fill(std::begin(term.tab_stops), std::end(term.tab_stops), 0);
    // Stops at 8, 16 and so on are set up to the widest line, so the column switch needs no new
    // ones.
    for (int c = 8; c < kMaxColumns; c += 8)
        term.tab_stops[c] = 1;
    make_attribute(0, term.write_cell);
    ScreenCell blank{' ', term.write_cell.attr, 0, 0};
    for (int r = 0; r < kRows; ++r)
        vio_write_n_cell(blank, term.line_length, r, 0);
    show_cursor();
}

}  // namespace zem
