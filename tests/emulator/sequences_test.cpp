/*
 * Feeds escape sequences to the emulator and checks the screen, cursor, modes, colours and printer
 * output they leave. Cases that come down to rows and a cursor are in kSequenceCases and go
 * through check_case; those that need a look at a mode or colour are in kStateCases and carry a
 * predicate. The remaining tests check cell attributes, resets, margins and printing by hand. They
 * too start with feed_both, so their input runs twice from a reset terminal, and the checks after
 * it read the global state that the one-block run left.
 */
#include <functional>
#include <string>
#include <vector>

#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "screen_case.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// Positions in the input count from 1, expected rows and columns from 0: "\033[99;200H" ends at
// 23, 79. An octal escape takes three digits at most, so "\0337" is ESC and '7'. On a double-width
// row character n sits at column 2n with a blank after it: CUP to column 5 lands on 8, and the
// last character is at 78. With autowrap on, a character in the last column leaves the cursor
// there until the next one wraps. "A final at byte 79" counts from the '[': 4 bytes, 74
// semicolons, then H.
const std::vector<ScreenCase> kSequenceCases = {
    // Cursor position.
    {"CUP without parameters homes", "\033[5;5H\033[H", {}, 0, 0},
    {"CUP with zero parameters homes", "\033[5;5H\033[0;0H", {}, 0, 0},
    {"CUP beyond the screen stops at the last cell", "\033[99;200H", {}, 23, 79},
    {"CUP in 132 columns reaches column 131", "\033[?3h\033[99;200H", {}, 23, 131},
    {"HVP places like CUP", "\033[3;5fx", {{2, "    x"}}, 2, 5},
    {"CUP with origin mode homes to the top margin", "\033[5;10r\033[?6h\033[H", {}, 4, 0},
    {"CUP with origin mode counts from the top margin", "\033[5;10r\033[?6h\033[3;2H", {}, 6, 1},
    {"CUP with origin mode stops at the bottom margin", "\033[5;10r\033[?6h\033[99;1H", {}, 9, 0},
    {"CUP on a double-width row doubles the column", "\033[3;1H\033#6\033[3;5H", {}, 2, 8},
    {"CUP on a double-width row stops at the last character", "\033#6\033[1;60H", {}, 0, 78},
    {"CUP clears a pending wrap", "\033[?7h\033[1;80Hx\033[1;80Hy", {{0, spaces(79) + "y"}, {1, ""}}, 0, 79},
    {"Leading zeros, blanks and a late marker do not change a value", "\033[0000005; 3?H", {}, 4, 2},
    {"A parameter starting with a marker is 0", "\033[?5;3H", {}, 0, 2},
    {"A colon inside a parameter is skipped", "\033[5:3H", {}, 23, 0},

    // Relative moves.
    {"CUU above the region moves down to the top margin", "\033[6;21r\033[3;1H\033[A", {}, 5, 0},
    {"CUU stops at the top margin", "\033[6;21r\033[10;1H\033[99A", {}, 5, 0},
    {"CUU zero moves one row", "\033[10;4H\033[0A", {}, 8, 3},
    {"CUD stops at the bottom margin", "\033[6;21r\033[10;1H\033[99B", {}, 20, 0},
    {"CUD moves n rows", "\033[2B", {}, 2, 0},
    {"CUF stops at the last column", "\033[1;5H\033[200C", {}, 0, 79},
    {"CUF keeps a pending wrap", "\033[?7h\033[1;80Hx\033[Cy", {{0, spaces(79) + "x"}, {1, "y"}}, 1, 1},
    {"CUB stops at column 0", "\033[1;3H\033[9D", {}, 0, 0},
    {"CUB on a double-width row moves twice as far", "\033#6ABCDE\033[3Dx", {{0, "A B x D E"}}, 0, 6},
    {"CUF on a double-width row moves by characters", "\033#6AB\033[1;2H\033[CX", {{0, "A B X"}}, 0, 6},
    {"CUF on a double-width row stops at the last character", "\033#6\033[99CX", {{0, spaces(78) + "X"}}, 0, 78},
    {"Moving onto a double-width row lands on a character", "\033[2;1H\033#6\033[1;6H\033[Bz", {{1, "    z"}}, 1, 6},
    {"CUB clears a pending wrap", "\033[?7h\033[1;80Hx\033[Dy", {{0, spaces(78) + "yx"}, {1, ""}}, 0, 79},

    // Erase in display.
    {"ED 2 clears every row and line size and keeps the cursor",
     "abc\033[2;1H\033#6def\033[5;7H\033[2J",
     {{0, ""}, {1, "", 0}},
     4,
     6},
    {"ED 0 clears from the cursor to the end of the screen", "abcdef\r\nghijkl\r\nmnop\033[2;3H\033[J",
     {{0, "abcdef"}, {1, "gh"}, {2, ""}},
     1,
     2},
    {"ED 0 in column 0 makes the row single width", "\033#6xy\033[1;1H\033[J", {{0, "", 0}}},
    {"ED 0 past column 0 keeps the line size", "\033#6xy\033[1;2H\033[J", {{0, "x", 1}}},
    {"ED 0 makes the rows below single width", "\033[2;1H\033#6xy\033[1;3H\033[J", {{1, "", 0}}},
    {"ED 1 clears through the cursor and leaves the rest of the row",
     "\033#6abc\r\n" + std::string(80, 'x') + "\r\nzz\033[2;79H\033[1J",
     {{0, "", 0}, {1, spaces(79) + "x"}, {2, "zz"}},
     1,
     78},
    {"ED with an unknown mode does nothing", "abc\033[3J", {{0, "abc"}}, 0, 3},
    {"ED 0 erases protected cells", "\033[1\"qabc\r\ndef\033[1;1H\033[0J", {{0, ""}, {1, ""}}},
    {"DECSED 0 spares protected cells", "\033[1\"qabc\r\ndef\033[1;1H\033[?0J", {{0, "abc"}, {1, "def"}}},
    {"DECSED 0 erases from the cursor, sparing protected cells",
     "ab\033[1\"qcd\033[0\"qef\r\ngh\033[1;1H\033[?J",
     {{0, "  cd"}, {1, ""}}},
    {"DECSED 1 erases up to the cursor, sparing protected cells",
     "abcdef\r\nghij\033[1\"qk\033[0\"qlm\033[2;6H\033[?1J",
     {{0, ""}, {1, "    k m"}}},
    {"DECSED 2 keeps the line size", "\033#6ab\033[?2J", {{0, "", 1}}},
    {"Protection stays with the screen position when lines move",
     "\033[1\"qabc\033[0\"q\033[1;1H\033[L\033[?J",
     {{0, ""}, {1, ""}}},

    // Erase in line.
    {"EL 0 clears from the cursor", "abcdef\033[1;3H\033[K", {{0, "ab"}}, 0, 2},
    {"EL 1 clears through the cursor", "abcdef\033[1;3H\033[1K", {{0, "   def"}}, 0, 2},
    {"EL 2 clears the row", "abcdef\033[1;3H\033[2K", {{0, ""}}, 0, 2},
    {"EL keeps a pending wrap", "\033[?7h" + std::string(80, 'a') + "\033[Kb", {{0, std::string(79, 'a')}, {1, "b"}}, 1, 1},
    {"DECSEL 0 spares protected cells", "ab\033[1\"qcd\033[0\"qef\033[1;4H\033[?0K", {{0, "abcd"}}},
    {"DECSEL 1 spares protected cells", "ab\033[1\"qcd\033[0\"qef\033[1;4H\033[?1K", {{0, "  cdef"}}},
    {"DECSEL 2 spares protected cells", "ab\033[1\"qcd\033[0\"qef\033[1;4H\033[?2K", {{0, "  cd"}}},
    {"EL 0 beyond column 80 clears to column 132", "\033[?3h\033[1;90Hwxyz\033[1;92H\033[K", {{0, spaces(89) + "wx"}}},
    {"EL 1 beyond column 80 clears through the cursor", "\033[?3habc\033[1;100Hxyz\033[1;100H\033[1K",
     {{0, spaces(100) + "yz"}}},
    {"ED 0 beyond column 80 clears the rest of the row and the rows below",
     "\033[?3habc\033[1;100Hxyz\r\ndef\033[1;101H\033[J", {{0, "abc" + spaces(96) + "x"}, {1, ""}}},
    {"ECH, DCH and ICH beyond column 80", "\033[?3h\033[1;100Habcdef\033[1;100H\033[X\033[P\033[2@",
     {{0, spaces(101) + "bcdef"}}},
    {"ICH pushes text off column 132", "\033[?3h\033[1;130Habc\033[1;130H\033[@", {{0, spaces(130) + "ab"}}},
    {"DECSED spares protected cells beyond column 80", "\033[?3h\033[1;100H\033[1\"qab\033[0\"qcd\033[1;1H\033[?J",
     {{0, spaces(99) + "ab"}}},

    // Lines and characters.
    {"IL beyond the region's end clears to the bottom margin",
     "\033[20;1Ha\r\nb\r\nc\r\nd\r\ne\033[21;5H\033[10L",
     {{19, "a"}, {20, ""}, {21, ""}, {22, ""}, {23, ""}},
     20,
     0},
    {"IL pushes lines down inside the region", kFourLines + "\033[1;3r\033[1;3H\033[L",
     {{0, ""}, {1, "a"}, {2, "b"}, {3, "d"}},
     0,
     0},
    {"IL moves line sizes with the lines", "\033#6ab\033[L", {{0, "", 0}, {1, "a b", 1}}},
    {"DL pulls lines up inside the region", kFourLines + "\033[1;3r\033[1;3H\033[M",
     {{0, "b"}, {1, "c"}, {2, ""}, {3, "d"}},
     0,
     0},
    {"DL on the bottom margin clears the row", kFourLines + "\033[1;3r\033[3;1H\033[M",
     {{0, "a"}, {1, "b"}, {2, ""}, {3, "d"}}},
    {"IL outside the region does nothing", kFourLines + "\033[1;2r\033[4;3H\033[L",
     {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}},
     3,
     2},
    {"DCH pulls the rest of the row left", "abcdef\033[1;2H\033[2P", {{0, "adef"}}, 0, 1},
    {"ICH opens blanks at the cursor", "abcdef\033[1;2H\033[2@", {{0, "a  bcdef"}}, 0, 1},
    {"ICH pushes characters off the end of the row", std::string(79, 'x') + "y\033[1;1H\033[@",
     {{0, " " + std::string(79, 'x')}}},
    {"ICH larger than the rest of the row clears it", "\033[1;71H0123456789\033[1;71H\033[200@", {{0, ""}}},
    {"ECH erases without moving", "abcdef\033[1;2H\033[3X", {{0, "a   ef"}}, 0, 1},
    {"ECH stops at the end of the row", "ab\033[1;78Hxyz\033[1;78H\033[99X", {{0, "ab"}}},
    {"DCH on a double-width row deletes characters", "\033#6ABCDEF\033[1;2H\033[2P", {{0, "A D E F"}}, 0, 2},
    {"ICH on a double-width row inserts a blank character", "\033#6ABC\033[1;2H\033[@", {{0, "A   B C"}}, 0, 2},
    {"ECH on a double-width row erases characters", "\033#6ABCD\033[1;2H\033[2X", {{0, "A     D"}}, 0, 2},
    {"EL 1 on a double-width row erases the whole character at the cursor", "\033#6---\033[1;2H\033[1K",
     {{0, "    --"}}, 0, 2},

    // Tab stops.
    {"HT goes to the next default stop", "\t\t\tx", {{0, spaces(24) + "x"}}},
    {"TBC 3 clears every stop", "\033[3g\tx", {{0, spaces(79) + "x"}}},
    {"TBC 0 clears the stop at the cursor", "\033[1;9H\033[g\r\tx", {{0, spaces(16) + "x"}}},
    {"HTS sets a stop", "\033[1;5H\033H\r\tx", {{0, spaces(4) + "x"}}},
    {"HT in 132 columns goes to column 128, then to the last", "\033[?3h\033[1;125H\t", {}, 0, 128},
    {"HT after the last stop goes to the last column", "\033[?3h\033[1;125H\t\t\t", {}, 0, 131},
    {"HT on a double-width row counts stops in characters", "\033#6\tX", {{0, spaces(16) + "X"}}, 0, 18},
    {"HT on a double-width row after the last stop goes to the last character", "\033#6\033[1;38H\tX",
     {{0, spaces(78) + "X"}}, 0, 78},
    {"HT in insert mode on a double-width row inserts whole characters", "\033#6ab\r\033[4h\tx",
     {{0, spaces(16) + "x a b"}}, 0, 18},
    {"HTS on a double-width row sets the stop of its character", "\033[3g\033#6\033[1;5H\033H\033[2;1H\tx",
     {{1, spaces(4) + "x"}}, 1, 5},
    {"TBC 0 on a double-width row clears the stop of its character",
     "\033[2;1H\033#6\033[2;9H\033[g\033[3;1H\tx", {{2, spaces(16) + "x"}}, 2, 17},

    // Scrolling region, index and reverse index.
    {"DECSTBM homes the cursor", "\033[10;10H\033[5;10r", {}, 0, 0},
    {"DECSTBM with origin mode homes to the top margin", "\033[?6h\033[5;10r", {}, 4, 0},
    {"DECOM set homes to the top margin", "\033[5;10r\033[3;3H\033[?6h", {}, 4, 0},
    {"TBC with another value keeps the stops", "\033[2g\tx", {{0, spaces(8) + "x"}}},
    {"IND on the bottom margin scrolls the region", kFourLines + "\033[1;3r\033[3;2H\033D",
     {{0, "b"}, {1, "c"}, {2, ""}, {3, "d"}},
     2,
     1},
    {"IND below the region on the last row scrolls the region", "a\r\nb\033[1;2r\033[24;5H\033D",
     {{0, "b"}, {1, ""}},
     23,
     4},
    {"IND below the region moves down", "\033[1;2r\033[20;5H\033D", {}, 20, 4},
    {"NEL goes to the start of the next row", "abc\033E", {}, 1, 0},
    {"NEL on the bottom margin scrolls the region", "a\r\nb\r\nc\033[1;3r\033[3;3H\033E",
     {{0, "b"}, {1, "c"}, {2, ""}},
     2,
     0},
    {"NEL below the region on the last row returns to the bottom margin", "a\r\nb\033[1;2r\033[24;5H\033E",
     {{0, "b"}, {1, ""}},
     1,
     0},
    {"RI on the top margin scrolls the region down", kFourLines + "\033[2;3r\033[2;1H\033M",
     {{0, "a"}, {1, ""}, {2, "b"}, {3, "d"}},
     1,
     0},
    {"RI on row 0 above the region scrolls the region down", kFourLines + "\033[2;3r\033[1;1H\033M",
     {{0, "a"}, {1, ""}, {2, "b"}, {3, "d"}},
     0,
     0},
    {"RI above the region moves up", "\033[5;10r\033[3;1H\033M", {}, 1, 0},

    // Save and restore.
    {"DECRC returns to the DECSC position", "\033[5;10H\0337\033[H\0338", {}, 4, 9},
    {"DECRC without DECSC homes", "\033[5;10H\0338", {}, 0, 0},
    {"DECRC ends a pending wrap", "\033[?7h\0337\033[1;80Hx\0338y", {{0, "y" + spaces(78) + "x"}, {1, ""}}, 0, 1},
    {"DECRC ends a pending wrap elsewhere", "\033[?7h\033[6;6H\0337\033[1;80Hx\0338y", {{5, "     y"}, {6, ""}}, 5,
     6},
    {"DECRC restores origin mode", "\033[5;10r\033[?6h\0337\033[?6l\0338\033[H", {}, 4, 0},
    {"DECRC restores autowrap", "\033[?7h\0337\033[?7l\0338" + std::string(80, 'a') + "b", {{1, "b"}}, 1, 1},
    {"CSI u returns to the CSI s position", "\033[5;10H\033[s\033[H\033[u", {}, 4, 9},
    {"CSI u without CSI s does nothing", "\033[5;10H\033[u", {}, 4, 9},
    {"CSI s and DECSC keep separate positions", "\033[5;10H\033[s\033[7;7H\0337\033[H\033[u", {}, 4, 9},

    // Resets and column mode.
    {"RIS clears the screen, the region and the cursor", "abc\033[5;10r\033[3;3H\033c\n\n\n\n\n\n\n\n\n\n\nx",
     {{0, ""}, {11, "x"}},
     11,
     1},
    {"DECSTR resets the region and keeps the screen",
     "\033[5;10r\033[3;3Habc\033[!p\033[24;1H\n",
     {{1, "  abc"}},
     23,
     0},
    {"DECSTR ends autowrap", "\033[?7h\033[!p" + std::string(80, 'a') + "b", {{0, std::string(79, 'a') + "b"}, {1, ""}}},
    {"Column mode change clears the screen, the region and the cursor", "abc\033[5;10r\033[3;3H\033[?3h",
     {{0, ""}},
     0,
     0},
    {"Setting the column mode again does nothing", "\033[?3habc\033[?3h", {{0, "abc"}}, 0, 3},
    {"Back to 80 columns and on to 132 again the screen is clear and the cursor home",
     "\033[?3h\033[5;100Hxyz\033[3;10r\033[5;5H\033[?3l\033[?3h", {{4, ""}}, 0, 0},
    {"The region scrolls all 132 columns", "\033[?3h\033[2;3r\033[3;129Hwxyz\n", {{1, spaces(128) + "wxyz"}, {2, ""}}},
    {"IL and DL move all 132 columns", "\033[?3h\033[1;120Htop\033[2;120Hnext\033[1;1H\033[L\033[2;1H\033[M",
     {{0, ""}, {1, spaces(119) + "next"}}},
    {"RI in 132 columns scrolls all 132 columns down", "\033[?3h\033[1;125Htop\033[1;1H\033M",
     {{0, ""}, {1, spaces(124) + "top"}}},

    // Line size and alignment.
    {"DECDWL spreads the row", "ABC\033#6", {{0, "A B C", 1}}, 0, 6},
    {"DECSWL gathers the row back", "ABC\033#6\033#5", {{0, "ABC", 0}}, 0, 3},
    {"DECDWL keeps only the first 40 characters", "\033[1;41HX\033[1;1Habc\033#6", {{0, "a b c", 1}}, 0, 6},
    {"DECDHL from a double-width row keeps the row", "ABC\033#6\033#3", {{0, "A B C", 3}}, 0, 6},
    {"DECSWL on a single row does nothing", "ABC\033#5", {{0, "ABC", 0}}, 0, 3},
    {"DECDHL bottom half is double width too", "AB\033#4", {{0, "A B", 7}}},
    {"DECDHL bottom half after the top half keeps the row", "AB\033#3\033#4", {{0, "A B", 7}}, 0, 4},
    {"DECDWL in 132 columns keeps the first 66 characters", "\033[?3h\033[1;66HX\033[1;67HY\033[1;1Habc\033#6",
     {{0, "a b c" + spaces(125) + "X", 1}}, 0, 6},
    {"DECALN in 132 columns fills 132 columns and keeps them", "\033[?3h\033#8\033[24;200H",
     {{0, std::string(132, 'E')}, {23, std::string(132, 'E')}}, 23, 131},
    {"DECALN fills the screen with E and homes",
     "abc\033#6\033[5;5H\033#8",
     {{0, std::string(80, 'E'), 0}, {23, std::string(80, 'E')}},
     0,
     0},
    {"Line size is ignored with the IBM set", "ABC\033#6", {{0, "ABC", 0}}, 0, 3, kVt220Ibm},
    {"DECALN is ignored with the IBM set", "abc\033#8", {{0, "abc"}, {1, ""}}, 0, 3, kVt220Ibm},

    // Malformed and unsupported.
    {"Unsupported finals have no effect", "\033[5E\033[5d\033[5Z\033[5`\033[2vA", {{0, "A"}}, 0, 1},
    {"An unknown escape swallows the next byte", "\033Qxy", {{0, "y"}}, 0, 1},
    {"SS2 takes the next character from G2", "\033Nxy", {{0, "\xedy"}}, 0, 2},
    {"SS3 takes a space from G3, then G0 again", "\033O xy", {{0, " xy"}}, 0, 3},
    {"A final at byte 79 still counts", "\033[5;5" + std::string(74, ';') + "H", {}, 4, 4},
    {"A final beyond byte 79 has no effect", "\033[5;5" + std::string(75, ';') + "Hx", {{0, "x"}}, 0, 1},
    {"A high byte in IBM mode ends a sequence with no final",
     "\033[1;1;1;1H\033[5\xc8;3H",
     {{0, ";3H"}},
     0,
     3,
     kVt220Ibm},
};

// Joins the ZemTest fixture to one table entry, so each case runs as a test of its own and can be
// selected or fail by itself.
class SequenceCase : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(SequenceCase, LeavesTheScreenAsExpected)
{
    // The mode of the case is applied after each reset inside check_case, so an IBM-set case does
    // not affect the ones that follow.
    check_case(GetParam());
}

// googletest requires the generated names to be unique within the suite. Two descriptions that
// differ only in punctuation would both turn into the same name, so a new case needs different
// words.
INSTANTIATE_TEST_SUITE_P(Table, SequenceCase, ::testing::ValuesIn(kSequenceCases), case_name);

// Modes and renditions: what the host set, as the keyboard and the next
// characters will see it.
struct StateCase {
    const char* name;
    // A std::string and not a const char*, since a case may build its input, as the one for the
    // 30th parameter does with repeat.
    std::string input;
    // Captures nothing and reads the global state when it is called, so it has to run after the
    // input is fed and before the next reset.
    std::function<bool()> holds;
};

// A '?' holds for the numbers after it too: in "\033[?7;4h" the 4 is DEC mode 4, which sets
// settings.scroll, and not ANSI mode 4, which sets insert_mode. Colours are checked in attribute
// order, so SGR 31 gives text 4 and SGR 44 background 1. DECSCNM is set twice because a second
// swap would bring the text back from 0. In the last case the 29 zeros fill parameters 1 to 29 and
// "3;1" falls into the 30th, which reads as 31: text colour 4 and no bold from the 1.
const std::vector<StateCase> kStateCases = {
    {"DEC modes in one sequence", "\033[?1;7h", [] { return term.cursor_keys_app && settings.wrap; }},
    {"An ANSI mode then a DEC mode", "\033[4;?7h", [] { return term.insert_mode && settings.wrap; }},
    {"After a DEC mode every later number is a DEC mode", "\033[?7;4h",
     [] { return settings.wrap && settings.scroll && !term.insert_mode; }},
    {"DECANM set does nothing", "\033[?2h", [] { return settings.terminal == kVt220; }},
    {"DECANM reset enters VT52 mode", "\033[?2l", [] { return settings.terminal == kVt52 && term.ansi_terminal == kVt220; }},
    {"SRM reset turns local echo on", "\033[12l", [] { return settings.echo; }},
    {"SRM set turns local echo off", "\033[12l\033[12h", [] { return !settings.echo; }},
    {"RM turns off only the modes it names", "\033[?1;4;7h\033[4;20h\033[?1;4l\033[4l",
     [] { return !term.cursor_keys_app && !settings.scroll && settings.wrap && !term.insert_mode && term.newline_mode; }},
    {"DECTCEM reset hides the cursor", "\033[?25l", [] { return !term.cursor_visible && vio.cursor_type.attr == 0xFFFF; }},
    {"DECTCEM set shows it again", "\033[?25l\033[?25h", [] { return term.cursor_visible && vio.cursor_type.attr == 0; }},
    {"DECOM reset homes", "\033[5;10r\033[?6h\033[3;3H\033[?6l", [] { return term.cursor_row == 0 && !term.origin_mode; }},
    {"DECKPAM", "\033=", [] { return term.keypad_app; }},
    {"DECKPNM", "\033=\033>", [] { return !term.keypad_app; }},
    {"DECSCNM set inverts the colours once", "\033[?5h\033[?5h",
     [] { return settings.screen && term.text_colour == 0 && term.back_colour == 15; }},
    {"DECSCNM reset restores them", "\033[?5h\033[?5l",
     [] { return !settings.screen && term.text_colour == 7 && term.back_colour == 0; }},
    {"DECSCA needs the double quote", "\033[1q", [] { return !term.protect; }},
    {"DECSCA 1 protects", "\033[1\"q", [] { return term.protect; }},
    {"DECSCA 2 unprotects", "\033[1\"q\033[2\"q", [] { return !term.protect; }},
    {"SGR 0 returns to the configured colours", "\033[31;44;1m\033[0m",
     [] { return term.text_colour == 7 && term.back_colour == 0 && term.renditions == 0; }},
    {"SGR 39 returns the text to its configured colour", "\033[31;44m\033[39m",
     [] { return term.text_colour == 7 && term.back_colour == 1; }},
    {"SGR 49 returns the background to its configured colour", "\033[31;44m\033[49m",
     [] { return term.text_colour == 4 && term.back_colour == 0; }},
    {"DECSTR returns to the configured colours", "\033[31;44m\033[!p",
     [] { return term.text_colour == 7 && term.back_colour == 0; }},
    {"SGR sets every rendition", "\033[1;4;5;7m", [] { return term.renditions == (kBold | kUnderlined | kBlink | kReverse); }},
    {"SGR clears every rendition", "\033[1;4;5;7m\033[22;24;25;27m", [] { return term.renditions == 0; }},
    {"An empty SGR parameter counts as 0", "\033[1;;4m", [] { return term.renditions == kUnderlined; }},
    {"Unknown SGR values are ignored", "\033[1m\033[38;90;100m", [] {
         // Bold is set by a sequence of its own beforehand. That it survives shows that unknown
         // values are skipped and not taken as 0, which would clear it.
         return term.renditions == kBold && term.text_colour == 7 && term.back_colour == 0;
     }},
    {"Digits after the 30th parameter join it", "\033[" + repeat("0;", 29) + "3;1m",
     [] { return term.text_colour == 4 && term.renditions == 0; }},
};

// googletest finds this by argument-dependent lookup and prints the name when it reports a
// parameter; without it the report would show the raw bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << c.name;
}

// A parameterised suite has one parameter type, so StateCase needs a class apart from
// SequenceCase.
class StateChange : public ZemTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateChange, Holds)
{
    // No prepare is passed, so the input meets the terminal as reset_all leaves it. Modes such as
    // insert_mode are not part of ScreenImage; the comparison of the two runs does not cover them,
    // and the predicate sees the one-block run.
    feed_both(GetParam().input);
    EXPECT_TRUE(GetParam().holds());
}

// case_name takes the parameter info of a ScreenCase, so this suite needs its own function to
// reach test_name.
INSTANTIATE_TEST_SUITE_P(Table, StateChange, ::testing::ValuesIn(kStateCases),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return test_name(info.param.name); });

TEST_F(ZemTest, SgrColoursFollowTheStandardOrder)
{
    // SGR numbers have red in bit 0 and blue in bit 2, while the attribute byte has them the other
    // way round. Red 1 therefore becomes 4 and yellow 3 becomes 6; green 2 stays as it is.
    const int colour_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Text colours go up while backgrounds go down, so the two always differ and a mix-up
        // would show. For i = 1 the input is "\033[31;46mX": text 4, background 3, attribute 3 *
        // 16 + 4 = 0x34.
        feed_both("\033[" + std::to_string(30 + i) + ";" + std::to_string(47 - i) + "mX");
        EXPECT_EQ(term.text_colour, colour_of[i]);
        EXPECT_EQ(term.back_colour, colour_of[7 - i]);
        EXPECT_EQ(cell(0, 0).attr, colour_of[7 - i] * 16 + colour_of[i]);
    }
}

TEST_F(ZemTest, RenditionsReachNewTextButNotBlanks)
{
    // SGR 44 makes the background 1. X is then written reversed and underlined, Y after both are
    // switched off again, and Z in bold.
    feed_both("\033[44m\033[7;4mX\033[27;24mY\033[1mZ\033[2;1H\033[K");
    EXPECT_EQ(cell(0, 0).attr, 0x71);  // reverse swaps white text on blue
    EXPECT_EQ(cell(0, 0).ext, kUnderline);
    EXPECT_EQ(cell(0, 1).attr, 0x17);
    EXPECT_EQ(cell(0, 1).ext, 0);
    EXPECT_EQ(cell(0, 2).attr, 0x1F);  // bold takes the bold colour
    // Bold is still on when EL clears row 1, yet the blank is 0x17 and not 0x1F: erased cells take
    // the current colours but no renditions.
    EXPECT_EQ(cell(1, 0).attr, 0x17);
    EXPECT_EQ(cell(1, 0).ext, 0);
}

TEST_F(ZemTest, SelectiveEraseKeepsAttributes)
{
    // SGR 0 comes before the erase, so the current blank would be 0x07. The cells still show 0x70
    // from the reversed text, because DECSEL replaces the characters and leaves the attributes
    // alone.
    feed_both("\033[7mab\033[0m\033[1;1H\033[?2K");
    EXPECT_EQ(row_trimmed(0), "");
    EXPECT_EQ(cell(0, 0).attr, 0x70);
    EXPECT_EQ(cell(0, 1).attr, 0x70);
}

TEST_F(ZemTest, DecscaIsIgnoredInVt100Mode)
{
    // The terminal type is set in prepare so that both runs have it. On a VT220 the text would be
    // protected and DECSED would spare it; here DECSCA has no effect and the row is cleared.
    feed_both("\033[1\"qabc\033[?2J", [] { settings.terminal = kVt100; });
    EXPECT_EQ(row_trimmed(0), "");
}

TEST_F(ZemTest, DecrcRestoresRenditionsAndDecscSavesThem)
{
    // DECSC saves reverse and bold with the cursor at home. The first DECRC writes X there with
    // the saved renditions, Y follows at column 1 in plain 0x07, and the second DECRC goes home
    // again, where Z replaces X. One save thus serves several restores.
    feed_both("\033[7;1m\0337\033[0m\0338X\033[0mY\0338Z");
    EXPECT_EQ(term.renditions, kReverse | kBold);
    // Reverse puts the bold colour 15 into the background, over black text.
    EXPECT_EQ(cell(0, 0).attr, 0xF0);
    EXPECT_EQ(cell(0, 1).attr, 0x07);
    EXPECT_EQ(cell(0, 0).ch, 'Z');
}

TEST_F(ZemTest, DecrcWithoutSaveResetsRenditionsAndModes)
{
    // The input turns on autowrap, origin mode, protection and underlining but has no DECSC. DECRC
    // then falls back to defaults, and the X shows that new text follows them.
    feed_both("\033[?7h\033[5;10r\033[?6h\033[1\"q\033[4m\0338X");
    EXPECT_EQ(term.renditions, 0);
    EXPECT_FALSE(settings.wrap);
    EXPECT_FALSE(term.origin_mode);
    EXPECT_FALSE(term.protect);
    EXPECT_EQ(cell(0, 0).ext, 0);
    // Row 0 and not the top margin at row 4, since origin mode is off by the time the cursor goes
    // home.
    EXPECT_EQ(term.cursor_row, 0);
}

// `printf '\e[41mX\e[0m\n'; clear`: the cleared screen is in the configured
// colours, not the host's last background.
TEST_F(ZemTest, ClearAfterAColouredLineIsInTheConfiguredColours)
{
    feed_both("\033[41mX\033[0m\r\n\033[H\033[2J");
    // Nothing was written at this cell, so its attribute comes from the erase alone; the cell at
    // 0, 0 below held the X on red.
    EXPECT_EQ(cell(10, 10).attr, 0x07);
    EXPECT_EQ(cell(0, 0).attr, 0x07);
}

TEST_F(ZemTest, FullResetOnAnInverseScreen)
{
    // DECSCNM has already swapped 7 on 0 into 0 on 15 when RIS arrives, and the x gives the reset
    // something to erase.
    feed_both("\033[?5hx\033c");
    // The configured colours as the inverse screen shows them, as DECSCNM does.
    EXPECT_EQ(term.text_colour, 0);
    EXPECT_EQ(term.back_colour, 15);
    EXPECT_EQ(cell(0, 0).ch, ' ');
    EXPECT_EQ(cell(0, 0).attr, 0xF0);  // the blank attribute from before the reset
}

TEST_F(ZemTest, ResetsLeaveTabsColumnsAndTheCsiPosition)
{
    for (const char* reset : {"\033c", "\033[!p"}) {
        SCOPED_TRACE(reset);
        // HTS in column 5 sets stop 4, which is not a default stop, so a return to the default
        // tabs would show. CSI s at 3;3 saves row 2, column 2. Autowrap and insert mode are
        // switched on last because these are the two settings here that both resets must turn off.
        feed_both(std::string("\033[?3h\033[1;5H\033H\033[20h\033[?25l\033[3;3H\033[s\033[?7h\033[4h") + reset);
        EXPECT_EQ(term.line_length, 132);
        EXPECT_EQ(term.tab_stops[4], 1);
        EXPECT_TRUE(term.newline_mode);
        EXPECT_FALSE(term.cursor_visible);
        EXPECT_EQ(term.ansi_saved_row, 2);
        EXPECT_EQ(term.ansi_saved_col, 2);
        EXPECT_FALSE(settings.wrap);
        EXPECT_FALSE(term.insert_mode);
        // The input contains no DECSC, yet there is a valid saved state after either reset.
        EXPECT_TRUE(term.saved_valid);
    }
}

TEST_F(ZemTest, SoftResetKeepsThePendingWrap)
{
    // The x in the last column leaves the cursor at column 79 with the wrap still to come. DECSTR
    // turns autowrap off for later text but does not cancel this wrap.
    feed_both("\033[?7h\033[1;80Hx\033[!p");
    EXPECT_TRUE(term.pending_wrap);
    EXPECT_EQ(term.cursor_col, 79);
}

// The input counts rows from 1; top and bottom count from 0 and both belong to the region, so
// "\033[5;10r" gives 4 and 9.
struct RegionCase {
    const char* input;
    int top;
    int bottom;
};

TEST_F(ZemTest, DecstbmBoundsTheRegion)
{
    // A missing or zero top means the first row, a missing or zero bottom the last, and a bottom
    // of 30 is cut to the last row. A region needs two rows at least: 5;5, 10;5 and 24;24 end with
    // the full screen, while 23;24 is accepted.
    const RegionCase cases[] = {
        {"\033[5;10r", 4, 9},    {"\033[5;10r\033[r", 0, 23}, {"\033[5;5r", 0, 23},  {"\033[10;5r", 0, 23},
        {"\033[0;30r", 0, 23},   {"\033[3r", 2, 23},          {"\033[;5r", 0, 4},    {"\033[5;0r", 4, 23},
        {"\033[23;24r", 22, 23}, {"\033[24;24r", 0, 23},      {"\033[24r", 0, 23},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.input);
        // Starting at 11, 11 makes the move home visible, which happens for refused regions too.
        feed_both(std::string("\033[12;12H") + c.input);
        EXPECT_EQ(term.top_margin, c.top);
        EXPECT_EQ(term.bottom_margin, c.bottom);
        EXPECT_EQ(term.cursor_row, 0);
        EXPECT_EQ(term.cursor_col, 0);
    }
}

TEST_F(ZemTest, ControllerModeSkipsMovesButStillErases)
{
    // The first "abc" has to reach the screen before controller mode is on, and the printer is
    // opened before that mode sends it the input. The second "abc" is then printed and leaves the
    // cursor at column 3.
    feed_both("abc\033[3;3H\033[2;2H\033[J\033[5;10r\033[?7h", [] {
        feed("abc");
        capture_printer();
        printer_open();
        term.printer_controller = true;
    });
    // Sequences are passed to the printer as they came, including those that the terminal also
    // carries out.
    EXPECT_EQ(printer.printer_capture, "abc\033[3;3H\033[2;2H\033[J\033[5;10r\033[?7h");
    EXPECT_EQ(row_trimmed(0), "abc");  // the text went to the printer only
    EXPECT_EQ(term.cursor_row, 0);
    EXPECT_EQ(term.cursor_col, 3);
    // DECSTBM sets the margins here without its usual move home, which is why the column above is
    // still 3.
    EXPECT_EQ(term.top_margin, 4);
    EXPECT_TRUE(settings.wrap);
    // The ED in the input started at column 3, where nothing was left to erase, so this one proves
    // that erasing works. Plain feed is used because feed_both would reset controller mode.
    feed("\033[2J");
    EXPECT_EQ(row_trimmed(0), "");
}

TEST_F(ZemTest, AutoPrintPrintsTheLineTheSequencesMade)
{
    // CUP places the x at row 1, column 1. ESC ( 0 selects the line-drawing set, where q is shown
    // as glyph 0xC4, and the line feed sends the finished row to the printer.
    feed_both("\033[2;2Hx\033(0q\n", [] {
        capture_printer();
        printer_open();
        term.auto_print = true;
    });
    // The printer gets the row as it stands on the screen: a leading blank for column 0, the glyph
    // in place of the q, no trailing spaces, and CR LF at the end.
    EXPECT_EQ(printer.printer_capture, " x\xc4\r\n");
    EXPECT_EQ(row_trimmed(1), " x\xc4");
}

}  // namespace
}  // namespace zem::test
