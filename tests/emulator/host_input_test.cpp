/*
 * Feeds bytes to the terminal as the host would send them and checks what they leave behind. The
 * table covers what shows on the screen: interrupted sequences, control strings, 8-bit bytes,
 * wrapping, double width, insert mode and tabs; its rows go through check_case one test at a time.
 * The tests after it look at state that a screen row cannot show: the pending wrap, the caller's
 * buffer, the answerback, beeps, printer output and the session log. All of them work on globals
 * such as term, settings and mem_line, so a test opens the port, printer or log it needs before it
 * feeds.
 */
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/terminal_state.h"
#include "screen_case.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

using namespace std::string_literals;

// Exactly one row at 80 columns: the last character lands in column 79 and the cursor stays there,
// so only a further character shows whether the row wraps.
const std::string kFullRow(80, 'a');
// Two lines above a region of rows 0-10, the cursor then on the last row.
const std::string kRegionAboveLastRow = "top\r\nsecond\033[1;11r\033[24;1H";

// Expected rows and cursor positions count from 0 while the host's count from 1: "\033[2;2Hx"
// writes in row 1, column 1 and leaves the cursor in column 2. Literals are split after a hex
// escape because it would take the digits that follow, and the s suffix keeps text after a NUL. In
// the length cases ESC, "[", 253 semicolons and "5" make 256 bytes, so "a" is lost with the
// sequence and "b" is shown. With kRegionAboveLastRow a line feed on row 23 scrolls rows 0 to 10
// only, so "second" moves to row 0.
const std::vector<ScreenCase> kHostInputCases = {
    // Sequences interrupted.
    {"ESC abandons an unfinished CSI", "\033[5;\033[2;2Hx", {{1, " x"}}, 1, 2},
    {"CR inside a CSI runs at once and the sequence goes on", "abc\033[1\r0H", {{0, "abc"}}, 9, 0},
    {"NUL inside a CSI is ignored", "\033[1\0"s "0H", {}, 9, 0},
    {"CAN abandons a sequence", "\033[5\030H", {{0, "H"}}, 0, 1},
    {"SUB shows 0xA8 through the GR set and abandons", "\033[5\032H", {{0, " H"}}, 0, 2},
    {"SUB shows the 0xA8 glyph with the IBM set", "\033[5\032H", {{0, "\xa8H"}}, 0, 2, kVt220Ibm},
    {"A sequence reaching 256 bytes is dropped with the next byte", "\033[" + std::string(253, ';') + "5ab",
     {{0, "b"}},
     0,
     1},
    {"An escape of intermediates reaching 256 bytes is dropped too", "\033" + spaces(255) + "ab", {{0, "b"}}, 0, 1},

    // Control strings: a device control string ends at ST or is cut short by
    // CAN, SUB or any other sequence; OSC, PM, APC and SOS are never shown.
    {"CAN ends a DCS", "\033Ptext\030hello", {{0, "hello"}}, 0, 5},
    {"SUB ends a DCS and shows its character", "\033Ptext\032hello", {{0, "\xa8hello"}}, 0, 6, kVt220Ibm},
    {"RIS ends a DCS", "\033Ptext\033chello", {{0, "hello"}}, 0, 5},
    {"DECSTR ends a DCS", "\033Ptext\033[!phello", {{0, "hello"}}, 0, 5},
    {"A sequence inside a DCS ends it and is carried out", "\033Ptext\033[2;3Hx", {{1, "  x"}}, 1, 3},
    {"A DCS ends at a C1 CSI", "\x90text\x9b" "2;3Hx", {{1, "  x"}}, 1, 3},
    {"Controls inside a DCS are dropped", "\033Pa\r\nb\033\\x", {{0, "x"}}, 0, 1},
    {"A hyperlink shows only its text", "\033]8;;file://host/tmp/x11\007X11\033]8;;\007", {{0, "X11"}}, 0, 3},
    {"An OSC ends at ESC backslash", "\033]8;;file://host/tmp/x11\033\\X11\033]8;;\033\\", {{0, "X11"}}, 0, 3},
    {"A title string does not take the next letter", "\033]2;vim\007A\033]lvim\033\\B", {{0, "AB"}}, 0, 2},
    {"A title string is not shown in VT100 mode", "\033]0;t\007A", {{0, "A"}}, 0, 1, kVt100Dec},
    {"CAN ends an OSC", "\033]0;title\030A", {{0, "A"}}, 0, 1},
    {"A sequence inside an OSC ends it and is carried out", "\033]0;title\033[2;2HA", {{1, " A"}}, 1, 2},
    {"PM, APC and SOS are not shown", "\033^pm\033\\A\033_apc\033\\B\033Xsos\033\\C", {{0, "ABC"}}, 0, 3},
    {"BEL does not end an APC", "\033_a\007b\033\\A", {{0, "A"}}, 0, 1},
    {"The 8-bit string introducers and ST", "\x9d" "0;t\x9c" "A\x9e" "p\x9c" "B\x9f" "a\x9c" "C\x98" "s\x9c" "D",
     {{0, "ABCD"}},
     0,
     4},
    {"An 8-bit OSC ends at BEL", "\x9d" "8;;u\007X\x9d" "8;;\007", {{0, "X"}}, 0, 1},
    {"ESC ] is no string in VT52 mode", "\033]ab", {{0, "ab"}}, 0, 2, kVt52Dec},

    // Eight-bit bytes.
    {"0x9B starts a CSI in VT220 mode", "\x9b" "5;5H", {}, 4, 4},
    {"0x9B is ESC in VT100 mode", "\x9b[5;5H", {}, 4, 4, kVt100Dec},
    {"0x9B then digits is no CSI in VT100 mode", "\x9b" "5;5H", {{0, "5H"}}, 0, 2, kVt100Dec},
    {"0x9B is a character with the IBM set", "\x9b" "5;5H", {{0, "\x9b" "5;5H"}}, 0, 5, kVt220Ibm},
    {"A high byte abandons a sequence and is shown through GR", "\033[3\x81H\033[3\xe9", {{0, " H\x82"}}, 0, 3},
    {"A C1 CSI inside a sequence starts a new one", "\033[5\x9b" "3;3H", {}, 2, 2},
    {"C1 IND", "abc\x84", {}, 1, 3},
    {"C1 NEL", "abc\x85", {}, 1, 0},
    {"C1 RI", "\033[5;1H\x8d", {}, 3, 0},
    {"C1 HTS", "\033[1;5H\x88\r\tx", {{0, spaces(4) + "x"}}},
    {"C1 SS2 takes the next character from G2", "\x8exy", {{0, "\xedy"}}, 0, 2},
    {"Other C1 codes are characters", "\x86\x87", {{0, "\x86\x87"}}, 0, 2},
    {"High bytes lose bit 7 in VT100 mode", "abc\xe9\xc1", {{0, "abciA"}}, 0, 5, kVt100Dec},

    // Autowrap.
    {"80 characters leave the cursor on the last column", "\033[?7h" + kFullRow, {{0, kFullRow}, {1, ""}}, 0, 79},
    {"The 81st character starts the next row", "\033[?7h" + kFullRow + "b", {{0, kFullRow}, {1, "b"}}, 1, 1},
    {"BS cancels the wrap", "\033[?7h" + kFullRow + "\bb", {{0, std::string(78, 'a') + "ba"}, {1, ""}}, 0, 79},
    {"CR cancels the wrap", "\033[?7h" + kFullRow + "\rb", {{0, "b" + std::string(79, 'a')}, {1, ""}}, 0, 1},
    {"HT keeps the wrap", "\033[?7h" + kFullRow + "\tb", {{0, kFullRow}, {1, "b"}}, 1, 1},
    {"Autowrap is on by default", kFullRow + "b", {{0, kFullRow}, {1, "b"}}, 1, 1},
    {"Without autowrap the last column is overwritten", "\033[?7l" + kFullRow + "b",
     {{0, std::string(79, 'a') + "b"}, {1, ""}}, 0, 79},
    {"A wrap below the region scrolls the region",
     kRegionAboveLastRow + "\033[?7h" + kFullRow + "b",
     {{0, "second"}, {1, ""}, {23, "b" + std::string(79, 'a')}},
     23,
     1},
    {"A wrap on a double-width row below the region makes it single width",
     "\033[1;11r\033[?7h\033[24;1H\033#6" + std::string(40, 'a') + "b",
     {{23, "b" + repeat(" a", 39), 0}},
     23,
     1},
    {"LF on the last row below the region scrolls the region", kRegionAboveLastRow + "x\n", {{0, "second"}, {23, "x"}},
     23, 1},
    {"LF below the region moves down", "top\033[1;10r\033[16;1HA\nB", {{0, "top"}, {15, "A"}, {16, " B"}}, 16, 2},
    {"VT and FF below the region move down", "top\033[1;10r\033[16;1HA\013B\014C",
     {{0, "top"}, {15, "A"}, {16, " B"}, {17, "  C"}},
     17,
     3},
    {"A wrap below the region moves down", "top\033[1;10r\033[?7h\033[16;1H" + kFullRow + "b",
     {{0, "top"}, {15, kFullRow}, {16, "b"}},
     16,
     1},
    {"LF on the last row without a region scrolls the screen", "top\033[24;1Hx\ny", {{0, ""}, {22, "x"}, {23, " y"}}, 23, 2},
    {"LF in newline mode returns to column 0", "\033[20habc\ndef", {{0, "abc"}, {1, "def"}}, 1, 3},
    {"LF on the bottom margin in newline mode", "\033[20ha\r\nb\033[1;2r\033[2;3H\nc",
     {{0, "b"}, {1, "c"}},
     1,
     1},
    {"VT and FF act as LF", "a\013b\014c", {{0, "a"}, {1, " b"}, {2, "  c"}}, 2, 3},
    {"BS stops at column 0", "\b\bx", {{0, "x"}}, 0, 1},

    // Double width, insert mode, tabs and wide columns.
    {"Double-width characters take two cells", "\033#6AB", {{0, "A B"}}, 0, 4},
    {"Line-drawing characters get their right halves",
     "\033#6-_=A\033(0mlq",
     {{0, "--__==A \xc0\xc4\xda\xc4\xc4\xc4"}},
     0,
     14},
    {"BS on a double-width row moves a character", "\033#6ABC\bx", {{0, "A B x"}}, 0, 6},
    {"Without autowrap the last character of a double-width row is overwritten",
     "\033[?7l\033#6" + repeat("a", 40) + "bc",
     {{0, repeat("a ", 39) + "c"}},
     0,
     78},
    {"Insert mode inserts two cells on a double-width row", "\033#6ABC\033[1;2H\033[4hX", {{0, "A X B C"}}, 0, 4},
    {"Insert mode pushes the row right", "abc\r\033[4hX", {{0, "Xabc"}}, 0, 1},
    {"HT in insert mode inserts blanks up to the stop", "ab\r\033[4h\tx", {{0, spaces(8) + "xab"}}, 0, 9},
    {"HT in insert mode to a stop beyond column 80",
     "\033[?3h\033[1;75Habcdef\033[3g\033[1;75H\033[4h\t",
     {{0, spaces(131) + "a"}},
     0,
     131},
    {"Characters beyond column 80 are shown", "\033[?3h\033[1;81Hxyz", {{0, spaces(80) + "xyz"}}, 0, 83},
    {"A run of text fills the 132 columns", "\033[?3h\033[?7l" + repeat("0123456789", 14),
     {{0, repeat("0123456789", 13) + "09"}},
     0, 131},
    {"Autowrap in 132 columns wraps at column 131", "\033[?3h\033[?7h\033[1;132Hxy", {{0, spaces(131) + "x"}, {1, "y"}}, 1,
     1},
    {"HT in 132 columns reaches the stop at column 128", "\033[?3h" + repeat("\t", 16) + "x", {{0, spaces(128) + "x"}}, 0,
     129},
    {"Back at 80 columns a row wraps at column 80", "\033[?3h\033[?3l\033[?7h" + spaces(80) + "y", {{0, ""}, {1, "y"}}, 1, 1},
};

// ZemTest sets up each row as a test of its own, so one failing row does not keep the rest from
// running.
class HostInputCase : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(HostInputCase, LeavesTheScreenAsExpected)
{
    check_case(GetParam());
}

// GoogleTest needs the names made by case_name to be unique, so rows need names that stay
// different.
INSTANTIATE_TEST_SUITE_P(Table, HostInputCase, ::testing::ValuesIn(kHostInputCases), case_name);

// The cursor is in column 79 both after 79 characters and after 80, so its position cannot tell
// the two states apart; the flag can.
TEST_F(ZemTest, AutowrapSetsPendingWrapOnlyOnTheLastColumn)
{
    feed_both("\033[?7h" + std::string(79, 'a'));
    EXPECT_FALSE(term.pending_wrap);
    feed("a");
    EXPECT_TRUE(term.pending_wrap);
    feed("\t");
    // A tab on the last column has nowhere to go and must not clear the flag, or the next
    // character would overwrite column 79 instead of starting a row.
    EXPECT_TRUE(term.pending_wrap);
}

TEST_F(ZemTest, HostInputLeavesTheCallersBufferAlone)
{
    // Bytes that are handled in a changed form: a C1 CSI, a high letter and SUB. Folding or
    // stripping them in place would show up in the comparison with the copy.
    std::string bytes = "\x9b" "2J\033[1mab\xe9\x1a";
    const std::string copy = bytes;
    host_input(kNoWindow, reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
    EXPECT_EQ(bytes, copy);
}

TEST_F(ZemTest, EnqSendsTheAnswerbackEvenInsideASequence)
{
    // The mem: device keeps what the terminal sends in mem_line.from_terminal, where the test can
    // read it.
    com.device_specs[0] = "mem:";
    ASSERT_EQ(com_open(kNoWindow), 1);
    // With no answerback set, ENQ sends nothing.
    feed("\005");
    EXPECT_EQ(mem_line.from_terminal, "");

    // "^M" in the setting stands for a carriage return and goes out as one byte.
    set_text(settings.answerback, "id^M");
    // ENQ comes between the "5" and the ";". It is answered at once and the sequence goes on, so
    // the cursor still reaches row 5, column 5, which is 4 and 4 counted from 0.
    feed("\033[5\005;5H");
    EXPECT_EQ(mem_line.from_terminal, "id\r");
    EXPECT_EQ(term.cursor_row, 4);
    EXPECT_EQ(term.cursor_col, 4);
}

TEST_F(ZemTest, BellBeepsOnlyWhenOnAndNotInControllerMode)
{
    // The bell is on without being set, so the first BEL beeps.
    feed("\007");
    ASSERT_EQ(headless_ws.beeps.size(), 1u);
    EXPECT_EQ(headless_ws.beeps[0], Alarm::note);

    settings.bell = false;
    feed("\007");
    // The list of beeps is never cleared here: a count that stays at 1 means that no further beep
    // came.
    EXPECT_EQ(headless_ws.beeps.size(), 1u);

    settings.bell = true;
    capture_printer();
    ASSERT_EQ(printer_open(), 1);
    term.printer_controller = true;
    // In controller mode BEL is dropped altogether: it neither beeps nor reaches the printer.
    feed("\007");
    EXPECT_EQ(headless_ws.beeps.size(), 1u);
    EXPECT_EQ(printer.printer_capture, "");
}

TEST_F(ZemTest, ControllerModeSendsTextAndControlsToThePrinterOnly)
{
    // The mode is set directly in term and not by a host sequence, so the captured text holds
    // nothing but the result of these bytes.
    feed_both("ab\b\t\n\013\014\r\001\034\033(0q\016", [] {
        capture_printer();
        printer_open();
        term.printer_controller = true;
    });
    // ESC ( 0 is both passed on and carried out, so the "q" after it is printed as the line glyph
    // 0xC4. SO is not passed on.
    EXPECT_EQ(printer.printer_capture, "ab\b\t\n\013\014\r\001\034\033(0\xc4");
    // Nothing may reach the screen, and the line feeds, tab and backspace must not move its cursor
    // either.
    EXPECT_EQ(row_trimmed(0), "");
    EXPECT_EQ(term.cursor_row, 0);
    EXPECT_EQ(term.cursor_col, 0);
    EXPECT_EQ(term.gl_index, 1);  // shifts still work
}

TEST_F(ZemTest, AutoPrintShowsAndPrintsTheLinesLeft)
{
    // The LF leaves row 0 and so prints it with its line end. Row 1 is never left, so "c" is shown
    // but not printed, and BEL beeps without being printed.
    feed_both("ab\r\n\007c\b", [] {
        capture_printer();
        printer_open();
        term.auto_print = true;
    });
    EXPECT_EQ(printer.printer_capture, "ab\r\n");
    EXPECT_EQ(row_trimmed(0), "ab");
    EXPECT_EQ(row_trimmed(1), "c");
    EXPECT_EQ(headless_ws.beeps.size(), 1u);
}

// The log records the line as received: before bit 7 is stripped and before
// C1 codes are folded.
TEST_F(TempDirTest, SessionLogGetsTheBytesAsReceived)
{
    // In VT100 mode the bytes are changed before they are interpreted, which is what makes the
    // logged bytes differ from the interpreted ones.
    settings.terminal = kVt100;
    // The s suffix keeps the NUL and what follows it; a plain literal would end there.
    const std::string received = "a\x9b" "5;5H\xe9\0\033[1;"s;
    // Completes the cursor sequence begun at the end of the first feed, so the parser has to keep
    // its state between the two.
    const std::string more = "2H\x85z";
    ASSERT_EQ(log_start(kNoWindow), 1);
    feed(received);
    feed(more);
    // Stopped before the file is read, so that everything logged is in it.
    log_stop();

    EXPECT_EQ(file_text(kLogFileName), received + more);
    // The first feed leaves "a5Hi": 0x9B followed by a digit is no CSI here, and 0xE9 loses bit 7
    // and becomes "i". CSI 1;2H then moves to column 1, where "z" overwrites the "5".
    EXPECT_EQ(row_trimmed(0), "azHi");  // and the line was interpreted
    EXPECT_EQ(term.cursor_col, 2);
}

}  // namespace
}  // namespace zem::test
