// zem-cli replay, run as a user runs it, in a fresh directory per case.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_run.h"

namespace zem::test {
namespace {

// A count of zero or less gives the empty string, so a caller may pass a computed count such as
// kRows - 5.
std::string repeated(const char* word, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += word;
    return s;
}

// The tests read the report by position: the screen rows first, then the state lines from
// kCursorLine on, with "sent" second from last and "printed" last. Options such as --history and
// --cells insert lines and shift those positions, so a test checks the size with ASSERT_EQ before
// it indexes.
class ReplayTest : public CliTest {
protected:
    // Expects success and a silent stderr, so a command that should fail has to go through run()
    // instead. The checks are EXPECT because an ASSERT cannot be used in a function that returns a
    // value; a failed run therefore still comes back to the caller.
    static CliResult replay(const std::string& args, std::string_view input)
    {
        make_file("in.bin", std::string(input));
        CliResult result = run("replay " + args + " in.bin");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result;
    }
};

TEST_F(ReplayTest, PlainTextGivesTheWholeReport)
{
    CliResult r = replay("", "Hello\r\nWorld");
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    EXPECT_EQ(r.out[0], padded("Hello"));
    EXPECT_EQ(r.out[1], padded("World"));
    for (int row = 2; row < kRows; ++row)
        EXPECT_EQ(r.out[row], padded("")) << row;
    // Comparing everything from the cursor line to the end also catches an extra or missing line.
    // The cursor is counted from 0: "World" on the second row leaves it at 1 5. With nothing sent
    // or printed, the last two lines are the bare words.
    std::vector<std::string> tail(r.out.begin() + kCursorLine, r.out.end());
    std::vector<std::string> expected = {
        "cursor 1 5", "pending_wrap 0",  "margins 0 23", "terminal 200",
        "line_attr" + repeated(" 0", kRows), "sent", "printed",
    };
    EXPECT_EQ(tail, expected);
}

TEST_F(ReplayTest, RowsOf132ColumnsPrintWhole)
{
    // Column 129 counts from 1, so 128 blanks come before "edge", and its four letters end exactly
    // at column 132.
    CliResult r = replay("", "\x1b[?3h\x1b[1;129Hedge\x1b[24;1Hlow");
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    EXPECT_EQ(r.out[0], std::string(128, ' ') + "edge");
    EXPECT_EQ(r.out[kRows - 1], "low" + std::string(129, ' '));
}

TEST_F(ReplayTest, StateAfterSequences)
{
    // Scrolling region, a double-width line, a full row leaving the wrap pending.
    std::string input = "\x1b[3;20r\x1b[5;1H\x1b#6\x1b[24;1H" + std::string(kNarrowCols, 'x');
    // Sequences count from 1 and the report from 0: region 3;20 becomes margins 2 19. The x's fill
    // the last row, so the cursor stays at column 79 with the wrap pending instead of moving on.
    CliResult r = replay("--set wrap=on --set terminal=100", input);
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    EXPECT_EQ(r.out[kRows - 1], std::string(kNarrowCols, 'x'));
    // The double-width line was set on row 5, index 4: four zeros, the 1, then kRows - 5 zeros
    // make kRows values.
    std::string line_attr = "line_attr" + repeated(" 0", 4) + " 1" + repeated(" 0", kRows - 5);
    std::vector<std::string> tail(r.out.begin() + kCursorLine, r.out.end());
    std::vector<std::string> expected = {
        "cursor 23 79", "pending_wrap 1", "margins 2 19", "terminal 100",
        line_attr,      "sent",           "printed",
    };
    EXPECT_EQ(tail, expected);
}

TEST_F(ReplayTest, PrinterOutputIsReported)
{
    struct Case {
        const char* args;
        const char* input;
        const char* printed;
    };
    // Text between the on and off sequences goes to the printer alone, and C reaches the screen
    // again. The two modes differ at the end: the ANSI off sequence is not printed, while in VT52
    // mode the closing ESC X is, as 1b58.
    const Case cases[] = {
        {"", "\x1b[5iAB\x1b[4iC", "printed 4142"},
        {"--set terminal=52", "\x1bWAB\x1bXC", "printed 41421b58"},
    };
    for (const Case& c : cases) {
        CliResult r = replay(c.args, c.input);
        ASSERT_EQ(r.out.size(), std::size_t(kReportLines)) << c.args;
        EXPECT_EQ(r.out[0], padded("C")) << c.args;
        EXPECT_EQ(r.out.back(), c.printed) << c.args;
    }
}

// The report's form of what the printer received.
std::string printed(std::string_view bytes)
{
    std::string line = "printed";
    // The report has no trailing blank after the word when nothing was printed.
    if (!bytes.empty())
        line += ' ';
    for (char b : bytes) {
        char hex[3];
        // Without the cast a byte such as 0xda would be sign-extended where char is signed, and
        // the two digits kept would be "ff".
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(b));
        line += hex;
    }
    return line;
}

// An empty text gives bare CR LF pairs, which stand for the blank rows of a printed screen.
std::string lines(const std::string& each, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += each + "\r\n";
    return s;
}

// Media copy prints rows as shown, without trailing blanks, each with CR LF;
// whole and a byte at a time alike.
TEST_F(ReplayTest, MediaCopyPrintsWhatTheScreenShows)
{
    struct Case {
        const char* name;
        std::string input;
        std::string printed;
    };
    const std::string four = "1\r\n2  \r\n3\r\n4";
    // In the auto print case "cd" is overwritten after the CR, so only "ef" prints. VT goes down
    // without returning to column 0, so b prints as " b". Printing is off before g. In the wrap
    // case the full row prints as y wraps, but "yz" does not, since auto print ends before its LF.
    // In the region's last row, the line must be printed before the LF scrolls it away.
    const Case cases[] = {
        {"screen", four + "\x1b[i", "1\r\n2\r\n3\r\n4\r\n" + lines("", kRows - 4)},
        {"screen, 0", four + "\x1b[0i", "1\r\n2\r\n3\r\n4\r\n" + lines("", kRows - 4)},
        {"region under DECPEX reset", four + "\x1b[2;3r\x1b[?19l\x1b[i", "2\r\n3\r\n"},
        {"DECPEX set again", four + "\x1b[2;3r\x1b[?19l\x1b[?19h\x1b[i", "1\r\n2\r\n3\r\n4\r\n" + lines("", kRows - 4)},
        {"cursor line", four + "\x1b[A\x1b[1i", "3\r\n"},
        {"cursor line, DEC", four + "\x1b[?1i", "4\r\n"},
        {"line drawing as shown", "\x1b(0lqk\x1b(B\x1b[1i", "\xda\xc4\xbf\r\n"},
        {"double width once each", "\x1b#6AB\x1b[1i", "AB\r\n"},
        {"auto print by LF, VT, FF", "\x1b[?5iab\r\ncd\ref\r\na\vb\f\x1b[?4ig\n", "ab\r\nef\r\na\r\n b\r\n"},
        {"auto print by wrap", "\x1b[?5i" + std::string(kNarrowCols, 'x') + "yz\x1b[?4i\n", std::string(kNarrowCols, 'x') + "\r\n"},
        {"cursor line at 132 columns", "\x1b[?3h" + std::string(131, 'w') + "\x1b[1i", std::string(131, 'w') + "\r\n"},
        {"auto print in the region's last row", "\x1b[1;2r\x1b[2H\x1b[?5ia\nb\n", "a\r\n b\r\n"},
        {"controller mode passes it on", "\x1b[5i\x1b[i\x1b[?5i\x1b[4ix\n", "\x1b[i\x1b[?5i"},
    };
    for (const Case& c : cases)
        for (const char* args : {"", "--chunk 1"}) {
            CliResult r = replay(args, c.input);
            ASSERT_EQ(r.out.size(), std::size_t(kReportLines)) << c.name;
            EXPECT_EQ(r.out.back(), printed(c.printed)) << c.name << " " << args;
        }
}

TEST_F(ReplayTest, ChunkSizeDoesNotChangeTheReport)
{
    // The input mixes attributes, cursor movement, a character set switch and a mode change, so
    // that chunks of 1, 2 and 7 cut sequences at different places. With --cells a lost attribute
    // shows too, not just lost text.
    std::string input = "\x1b[7mrev\x1b[0m \x1b[2;10Hx\x1b(0lqk\x1b(B\x1b[4munder\r\n\xe9\x1b[?6h";
    CliResult whole = replay("--cells", input);
    for (const char* chunk : {"1", "2", "7"}) {
        CliResult pieces = replay(std::string("--cells --chunk ") + chunk, input);
        EXPECT_EQ(pieces.out, whole.out) << "chunk " << chunk;
    }
}

TEST_F(ReplayTest, CellsShowAttributes)
{
    struct Case {
        const char* args;
        const char* input;
        const char* first_cells;  // cells 0 0 to 2
    };
    // A sequence changes only the cell written after it: the two blanks that follow stay 0700. The
    // forecolor setting changes the blank cells as well.
    const Case cases[] = {
        {"--cells", "A", "cells 0 0700 0700 0700"},
        {"--cells", "\x1b[7mA", "cells 0 7000 0700 0700"},
        {"--cells", "\x1b[4mA", "cells 0 0780 0700 0700"},
        {"--cells --set forecolor=red", "A", "cells 0 0400 0400 0400"},
    };
    for (const Case& c : cases) {
        CliResult r = replay(c.args, c.input);
        // The cells lines, one per row, stand between the screen and the state: they run from
        // r.out[kRows] to r.out[2 * kRows - 1], which moves the cursor line to 2 * kRows.
        ASSERT_EQ(r.out.size(), std::size_t(kReportLines + kRows)) << c.input;
        std::string cells0 = r.out[kRows];
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(cells0.rfind(c.first_cells, 0), 0u) << c.args << " " << c.input << ": " << cells0;
        // Each cell takes five characters, a blank and four hex digits.
        EXPECT_EQ(cells0.size(), std::string("cells 0").size() + 5 * kNarrowCols);
        EXPECT_EQ(r.out[2 * kRows - 1].rfind("cells 23 ", 0), 0u);
        EXPECT_EQ(r.out[2 * kRows].rfind("cursor ", 0), 0u);
    }
}

TEST_F(ReplayTest, ConfigurationAndGlyphs)
{
    make_file("ibm.vt", "charset=IBM\r\nterminal=100\r\n");
    struct Case {
        const char* args;
        std::string input;
        const char* row0;  // UTF-8
        const char* terminal;
    };
    // The bytes da e9 appear in several cases so that only the character set explains the
    // different glyphs. The fourth case shows --set winning over the value from the --config file
    // before it.
    const Case cases[] = {
        {"", "\xda\xe9\xa7", "úé§", "terminal 200"},
        {"--set charset=IBM", "\xda\xe9", "┌Θ", "terminal 200"},
        {"--config ibm.vt", "\xda\xe9", "┌Θ", "terminal 100"},
        {"--config ibm.vt --set terminal=52", "AB", "AB", "terminal 52"},
        {"", "\x1b(0`lqk\x1b(B~", "♦┌─┐~", "terminal 200"},
    };
    for (const Case& c : cases) {
        CliResult r = replay(c.args, c.input);
        ASSERT_EQ(r.out.size(), std::size_t(kReportLines)) << c.args;
        std::string row0 = r.out[0];
        // The trailing blanks are cut off rather than the expected text padded. On an all-blank
        // row find_last_not_of gives npos, and adding 1 makes that 0, an empty string.
        EXPECT_EQ(row0.substr(0, row0.find_last_not_of(' ') + 1), c.row0) << c.args;
        // The terminal line comes after the cursor, pending_wrap and margins lines.
        EXPECT_EQ(r.out[kCursorLine + 3], c.terminal) << c.args;
    }
}

TEST_F(ReplayTest, KeysGoThroughTheWindowAfterTheInput)
{
    // The input is processed before the keys are pressed, so the modes it sets decide what they
    // send: up is ESC [ A by default and ESC O A after ESC [ ? 1 h. In the fourth case the input
    // gives key 17 the text 6869, "hi", which ctrl+f6 sends while plain f6 keeps its own sequence.
    // Literals such as "\x1b" "A" are split because a hex escape would otherwise take the A as
    // another digit.
    const struct {
        const char* args;
        std::string input;
        std::string sent;
    } cases[] = {
        {"--key a --key A --key ctrl+c --key ctrl+[ --key enter", "", "aA\x03\x1b\r"},
        {"--key up --key kp7 --key kpminus --key kpenter --key f1 --key shift+f1", "", "\x1b[A7-\r\x1bOP\x1b[23~"},
        {"--key up --key kp7 --key kpenter", "\x1b[?1h\x1b=", "\x1bOA\x1bOw\x1bOM"},
        {"--key ctrl+f6 --key f6", "\x1bP1;1|17/6869\x1b\\", "hi\x1b[17~"},
        {"--key up --key home", "\x1b[?2l", "\x1b" "A"},  // VT52 mode: Home sends nothing
        {"--key scrolllock --key x --key scrolllock --key y", "", "y"},  // x only beeps while held
        {"--key f6", "\x1b G", "\x9b" "17~"},
    };
    for (const auto& c : cases) {
        CliResult r = replay(c.args, c.input);
        ASSERT_EQ(r.out.size(), std::size_t(kReportLines)) << c.args;
        EXPECT_EQ(r.out.end()[-2], "sent " + hex(c.sent)) << c.args;
    }
}

TEST_F(ReplayTest, StandardInput)
{
    CliResult from_file = replay("", "one\r\ntwo");
    // Calls run() because replay() would add in.bin to the arguments and the input would come from
    // the file.
    for (const char* args : {"replay -", "replay"}) {
        CliResult r = run(args, "one\r\ntwo");
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, from_file.out) << args;
    }
}

TEST_F(ReplayTest, ErrorsGiveOneLineAndStatus2)
{
    // The file exists, so the cases that name it fail because of their options and not because of
    // a missing input.
    make_file("in.bin", "x");
    std::filesystem::create_directory("dir");
    // Values are checked as a whole: 12x must not pass as 12. An option at the end has no value,
    // and --key in.bin puts the file name where the key belongs.
    const char* cases[] = {
        "replay missing.bin",
        "replay --config missing.vt in.bin",
        "replay --config dir in.bin",
        "replay dir",
        "replay --bogus in.bin",
        "replay --chunk 0 in.bin",
        "replay --chunk 12x in.bin",
        "replay --chunk -5 in.bin",
        "replay in.bin --chunk",
        "replay --set wrap in.bin",
        "replay in.bin in.bin",
        "replay --key in.bin",
        "replay --key ctrl+ in.bin",
        "replay --key f13 in.bin",
    };
    for (const char* args : cases) {
        CliResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        // A failed command leaves stdout empty, so a caller never takes part of a report for a
        // result.
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(r.err.rfind("zem-cli replay: ", 0), 0u) << args << ": " << r.err;
        EXPECT_EQ(split_lines(r.err).size(), 1u) << args << ": " << r.err;
    }
}

TEST_F(ReplayTest, UsageAndHelp)
{
    struct Case {
        const char* args;
        int status;
        bool usage_on_stdout;
    };
    // Help that was asked for is output, on stdout with status 0; a missing or unknown command is
    // an error, with the usage on stderr and status 2.
    const Case cases[] = {
        {"", 2, false},
        {"frobnicate", 2, false},
        {"--help", 0, true},
        {"replay --help", 0, true},
        {"replay --cells --help", 0, true},
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // With an empty stdout this gives "" instead of indexing past the end, and the search
        // below then fails as a normal test failure.
        std::string where = c.usage_on_stdout ? (r.out.empty() ? "" : r.out[0]) : r.err;
        EXPECT_NE(where.find("usage: zem-cli"), std::string::npos) << c.args;
        EXPECT_EQ(c.usage_on_stdout ? r.err.empty() : r.out.empty(), true) << c.args;
    }
    CliResult version = run("--version");
    EXPECT_EQ(version.status, 0);
    ASSERT_EQ(version.out.size(), 1u);
    EXPECT_EQ(version.out[0].rfind("zem-cli ", 0), 0u);
}

// The history comes first, oldest line first, each without its trailing
// blanks; the screen rows follow as without --history.
TEST_F(ReplayTest, HistoryIsPrintedBeforeTheScreen)
{
    std::string lines;
    for (int i = 0; i < 26; ++i)
        lines += "line " + std::to_string(i) + "  \r\n";
    struct Case {
        const char* args;
        std::string input;
        std::vector<std::string> history;
        const char* row0;
    };
    const Case cases[] = {
        {"--history", lines, {"history line 0", "history line 1", "history line 2"}, "line 3"},
        {"--history --set scrollback=2", lines, {"history line 1", "history line 2"}, "line 3"},
        {"--history --set scrollback=0", lines, {}, "line 3"},
        {"--history", "\x1b[2;24r" + lines, {}, "line 0"},
        {"--history", "\x1b#6big\r\n" + lines, {"history big", "history line 0", "history line 1", "history line 2"}, "line 3"},
        {"--history", "\xda\xe9\r\n" + lines, {"history úé", "history line 0", "history line 1", "history line 2"}, "line 3"},
        {"", lines, {}, "line 3"},
    };
    for (const Case& c : cases) {
        CliResult r = replay(c.args, c.input);
        // The history lines come on top of the fixed report, so row 0 of the screen is found at
        // index c.history.size().
        ASSERT_EQ(r.out.size(), kReportLines + c.history.size()) << c.args;
        const std::vector<std::string> history(r.out.begin(), r.out.begin() + std::ptrdiff_t(c.history.size()));
        EXPECT_EQ(history, c.history) << c.args;
        EXPECT_EQ(r.out[c.history.size()], padded(c.row0)) << c.args;
    }
}

}  // namespace
}  // namespace zem::test
