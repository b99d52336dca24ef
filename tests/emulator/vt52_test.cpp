/*
 * Checks VT52 mode: cursor addressing and movement, erasing, line drawing, the way in and out of
 * the mode, and printing. A table of ScreenCase entries goes through check_case, one entry per
 * test. The plain tests look at state that rows and cursor don't show, such as the terminal type,
 * the keypad flag and the printer's handle and captured output. They pass feed_both the input
 * together with a setup callable that selects the starting type and, where needed, the printer.
 */
#include <string>
#include <vector>

#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/terminal_state.h"
#include "screen_case.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// ESC Y row column, both plus 32.
std::string address(int row, int col)
{
    // Row 5, column 10 gives bytes 37 and 42, the "%*" written out in some entries. Columns have
    // to stay below 95, since 32 + 95 is 127, the DEL control. Starting from a std::string makes +
    // append characters; on a bare literal it would be pointer arithmetic.
    return std::string("\033Y") + char(32 + row) + char(32 + col);
}

// Entries that need ANSI sequences first, for 132 columns, double width or a scrolling region,
// start in the default type and enter VT52 mode with ESC [ ? 2 l. On a double-width row a
// character spans two columns: two steps right and one left end on character 1, so x lands in
// column 2 and the cursor in 4. In the entry with a line feed inside ESC Y, the feed on row 23
// scrolls "next" up to row 0 before the address takes effect.
const std::vector<ScreenCase> kVt52Cases = {
    {"ESC Y addresses the cursor", "\033Y%*", {}, 5, 10, kVt52Dec},
    {"ESC A on row 0 and ESC D in column 0 do nothing", "\033A\033D", {}, 0, 0, kVt52Dec},
    {"Cursor up and left", address(5, 10) + "\033A\033D", {}, 4, 9, kVt52Dec},
    {"Cursor down and right", address(5, 10) + "\033B\033C", {}, 6, 11, kVt52Dec},
    {"ESC B stops on row 23", address(23, 0) + "\033B", {}, 23, 0, kVt52Dec},
    {"ESC C stops at column 131 in 132-column mode", "\033[?3h\033[1;71H\033[?2l" + repeat("\033C", 70), {}, 0, 131},
    {"ESC K beyond column 80 in 132-column mode", "\033[?3h\033[1;90Hwxyz\033[?2l" + address(0, 90) + "\033K",
     {{0, spaces(89) + "w"}}, 0, 90},
    {"ESC C and ESC D on a double-width row move by characters", "\033#6\033[?2l\033C\033C\033Dx", {{0, "  x"}}, 0,
     4},
    {"ESC C on a double-width row stops at the last character", "\033#6\033[?2l" + repeat("\033C", 45) + "x",
     {{0, spaces(78) + "x"}}},
    {"ESC Y on a double-width row counts characters", "\033#6\033[?2l" + address(0, 5) + "x", {{0, spaces(10) + "x"}}},
    {"ESC H homes", address(5, 10) + "\033H", {}, 0, 0, kVt52Dec},
    {"ESC I on row 0 scrolls the whole screen despite a region", "a\r\nb\033[5;10r\033[?2l\033H\033I",
     {{0, ""}, {1, "a"}, {2, "b"}},
     0,
     0},
    {"ESC I below row 0 moves up", address(4, 0) + "\033I", {}, 3, 0, kVt52Dec},
    {"ESC J erases to the end of the screen", "abc\r\ndef\r\nghi" + address(1, 1) + "\033J",
     {{0, "abc"}, {1, "d"}, {2, ""}},
     1,
     1,
     kVt52Dec},
    {"ESC J makes the cursor row single width", "\033#6ab\033[?2l\033H\033J", {{0, "", 0}}},
    {"ESC K erases to the end of the line", "abc\r\ndef" + address(1, 1) + "\033K", {{0, "abc"}, {1, "d"}}, 1, 1, kVt52Dec},
    {"ESC F shows line drawing, ESC G returns", "\033Fq\033Gq", {{0, "\xc4q"}}, 0, 2, kVt52Dec},
    {"ESC F changes the set invoked into GL", "\016\033Fq\017q", {{0, "\xc4q"}}, 0, 2, kVt52Dec},
    {"A wrap pending before ESC H still happens", "\033[?7h\033[?2l" + address(0, 79) + "x\033Hy",
     {{0, std::string(79, ' ') + "x"}, {1, "y"}},
     1,
     1},
    {"Controls between the ESC Y bytes run and are not stored", "top\r\nnext" + address(23, 0) + "\033Y\n%*",
     {{0, "next"}},
     5,
     10,
     kVt52Dec},
    {"ESC inside ESC Y starts again", "\033Y%\033Y&+", {}, 6, 11, kVt52Dec},
    {"CAN inside ESC Y abandons it", "\033Y%\030*", {{0, "*"}}, 0, 1, kVt52Dec},
    {"There are no control sequences", "\033[5;5H", {{0, "5;5H"}}, 0, 4, kVt52Dec},
    {"An unknown letter does nothing and consumes nothing more", "\033Qx", {{0, "x"}}, 0, 1, kVt52Dec},
    {"High bytes lose bit 7", "\xe9", {{0, "i"}}, 0, 1, kVt52Dec},
    {"High bytes pass with the IBM set", "\xe9", {{0, "\xe9"}}, 0, 1, kVt52Ibm},
    {"ESC < returns to ANSI sequences", "\033<\033[5;5H", {}, 4, 4, kVt52Dec},
};

class Vt52Case : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Vt52Case, LeavesTheScreenAsExpected)
{
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, Vt52Case, ::testing::ValuesIn(kVt52Cases), case_name);

struct TypeChange {
    std::int16_t start;
    const char* input;
    std::int16_t after;
};

TEST_F(ZemTest, Vt52ModeReturnsToTheTypeItCameFrom)
{
    // The host's switch remembers the type it left, so ESC < brings back VT100 or VT220. The last
    // entry shows that the switch leaves a terminal already in VT52 mode as it is.
    const TypeChange cases[] = {
        {kVt100, "\033[?2l", kVt52},
        {kVt100, "\033[?2l\033<", kVt100},
        {kVt220, "\033[?2l\033<", kVt220},
        {kVt52, "\033<", kVt220},  // entered by a configuration, not by the host
        {kVt52, "\033[?2l", kVt52},
    };
    for (const TypeChange& c : cases) {
        SCOPED_TRACE(c.input);
        feed_both(c.input, [&] { settings.terminal = c.start; });
        EXPECT_EQ(settings.terminal, c.after);
    }
}

TEST_F(ZemTest, Vt52KeypadModes)
{
    feed_both("\033=", [] { settings.terminal = kVt52; });
    EXPECT_TRUE(term.keypad_app);
    // Continues from the state just checked, so the flag is known to be set before ESC > clears
    // it.
    feed("\033>");
    EXPECT_FALSE(term.keypad_app);
}

void vt52_with_printer()
{
    capture_printer();
    settings.terminal = kVt52;
}

TEST_F(ZemTest, Vt52PrinterControllerPrintsInsteadOfShowing)
{
    feed_both("\033Wab\033H\033Y%*\033Xc", vt52_with_printer);
    // The ESC X that ends controller mode is itself part of the captured output.
    EXPECT_EQ(printer.printer_capture, "ab\033H\033Y%*\033X");
    EXPECT_EQ(row_trimmed(0), "c");  // the cursor functions were skipped too
    EXPECT_FALSE(term.printer_controller);
    EXPECT_EQ(printer.printer_handle, -1);
}

TEST_F(ZemTest, Vt52AutoPrintShowsAndPrintsTheLinesLeft)
{
    // Leaving the first line by line feed prints it. ESC A then returns to row 0, column 0, where
    // c and d replace a and b; ESC _ comes before the second line feed, so "cd" isn't printed.
    feed_both("\033^ab\r\n\033Ac\033_d\n", vt52_with_printer);
    EXPECT_EQ(printer.printer_capture, "ab\r\n");
    EXPECT_EQ(row_trimmed(0), "cd");
    EXPECT_FALSE(term.auto_print);
    EXPECT_EQ(printer.printer_handle, -1);
}

TEST_F(ZemTest, Vt52PrinterControllerFromAutoPrintKeepsTheDevice)
{
    feed_both("\033^a\033Wb\033W", vt52_with_printer);
    // The second ESC W is plain data in controller mode. The a is missing because its line was
    // never left while auto print was on.
    EXPECT_EQ(printer.printer_capture, "b\033W");
    EXPECT_EQ(row_trimmed(0), "a");
    EXPECT_TRUE(term.printer_controller);
    EXPECT_FALSE(term.auto_print);
    // No ESC X was sent, so the device is still open.
    EXPECT_NE(printer.printer_handle, -1);
}

TEST_F(ZemTest, Vt52PrinterThatWillNotOpenLeavesTheModeOff)
{
    feed_both("\033Wa\033^b", [] {
        // The directory doesn't exist, so opening the printer fails for both ESC W and ESC ^, and
        // a and b must still reach the screen.
        printer.map.prn = "/nonexistent-zem-dir/printer";
        settings.terminal = kVt52;
    });
    EXPECT_FALSE(term.printer_controller);
    EXPECT_FALSE(term.auto_print);
    EXPECT_EQ(row_trimmed(0), "ab");
}

}  // namespace
}  // namespace zem::test
