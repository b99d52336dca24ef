/*
 * Runs terminal input through the emulator twice and compares snapshots of what each run leaves.
 * feed_both does the two runs, one byte per call and then as one block, and capture_screen gathers
 * the scattered global state (term, vio, host, printer and others) into one comparable
 * ScreenImage. check_case goes through feed_both and then reads the live state of the second run,
 * so nothing may reset the terminal in between.
 */
#include "screen_case.h"

#include <cctype>

#include "comm/device_mem.h"
#include "comm/printer.h"
#include "emulator/host_input.h"
#include "emulator/terminal_state.h"
#include "emulator/unicode_cells.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"
#include "support/zem_test.h"

namespace zem::test {

ScreenImage capture_screen()
{
    ScreenImage image;
    for (int r = 0; r < kRows; ++r) {
        image.chars.push_back(row_text(r));
        std::string text;
        for (int c = 0; c < kCols; ++c)
            append_cell_utf8(text, cell(r, c));
        image.text.push_back(text);
        std::string attrs;
        for (int c = 0; c < kCols; ++c) {
            // Two bytes go in per cell, so cell c of the row is at offsets 2c and 2c + 1.
            attrs += char(cell(r, c).attr);
            attrs += char(cell(r, c).ext);
        }
        image.attrs.push_back(attrs);
        image.line_attr += char('0' + term.line_attr[r]);
    }
    image.cursor_row = term.cursor_row;
    image.cursor_col = term.cursor_col;
    image.shown_row = vio.cursor_row;
    image.shown_col = vio.cursor_col;
    image.pending_wrap = term.pending_wrap;
    image.top_margin = term.top_margin;
    image.bottom_margin = term.bottom_margin;
    image.esc_count = host.esc_count;
    image.in_control_string = in_control_string();
    image.printed = printer.printer_capture;
    image.sent = mem_line.from_terminal;
    image.beeps = headless_ws.beeps.size();
    return image;
}

void feed_both(std::string_view input, const std::function<void()>& prepare)
{
    reset_all();
    // An empty std::function tests false, so prepare may be left out. It has to follow reset_all,
    // which would undo its settings.
    if (prepare)
        prepare();
    feed_bytewise(input);
    ScreenImage bytewise = capture_screen();

    reset_all();
    if (prepare)
        prepare();
    feed(input);
    ScreenImage whole = capture_screen();

    // Comparing the characters first makes a failure print the differing rows; the whole-image
    // check below only says that some field differs.
    EXPECT_EQ(whole.chars, bytewise.chars) << "characters differ when fed a byte at a time";
    EXPECT_TRUE(whole == bytewise) << "screen state differs when fed a byte at a time";
}

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

void check_case(const ScreenCase& c)
{
    feed_both(c.input, [&] {
        settings.terminal = c.mode.terminal;
        settings.charset = c.mode.charset;
    });
    const ScreenImage image = capture_screen();
    for (const RowText& expected : c.rows) {
        // UTF-8 cases name the text a row shows, the rest its glyph bytes.
        if (c.mode.charset == kCharsetUtf8) {
            std::string text = image.text[std::size_t(expected.row)];
            // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
            // string is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            EXPECT_EQ(text, expected.text) << "row " << expected.row;
        } else {
            EXPECT_EQ(row_trimmed(expected.row), expected.text) << "row " << expected.row;
        }
        if (expected.line_attr >= 0) {
            EXPECT_EQ(term.line_attr[expected.row], expected.line_attr) << "row " << expected.row;
        }
    }
    if (c.cursor_row >= 0) {
        EXPECT_EQ(term.cursor_row, c.cursor_row);
    }
    if (c.cursor_col >= 0) {
        EXPECT_EQ(term.cursor_col, c.cursor_col);
    }
}

// googletest accepts only letters, digits and underscores in parameterised test names, so "CUF
// keeps a pending wrap" becomes "CUF_keeps_a_pending_wrap". The cast keeps isalnum defined for
// bytes above 127.
std::string test_name(std::string_view description)
{
    std::string name;
    for (char ch : description)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

std::string case_name(const ::testing::TestParamInfo<ScreenCase>& info)
{
    return test_name(info.param.name);
}

std::string spaces(int n)
{
    return std::string(n, ' ');
}

std::string repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

}  // namespace zem::test
