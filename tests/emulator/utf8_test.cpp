/*
 * Feeds byte sequences to the terminal emulator and compares the rows and cursor they leave, for
 * UTF-8 decoding, wide and combining characters, and shifts that borrow one character from G2 or
 * G3. Two tables of ScreenCase entries drive parameterized suites that pass one entry per test to
 * check_case. Two plain tests follow: one splits a shift and its text over two feed calls, the
 * other checks the opposite direction, typed characters leaving as bytes on an in-memory line.
 */
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "emulator/key_translation.h"
#include "emulator/terminal_state.h"
#include "screen_case.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// U+FFFD in UTF-8. A valid but unfinished prefix costs one of these, as E2 82 before "a" does,
// while bytes that can't form a prefix cost one each: E0 80 AF gives three, because 80 may not
// follow E0.
const std::string kFffd = "\xef\xbf\xbd";
const std::string kHan = "\xe6\xbc\xa2";  // U+6F22, an East Asian wide character
const std::string kAcute = "\xcc\x81";    // U+0301, a combining mark

// Fixes the terminal type for the table below. Entries that state no cursor pass -1, which is no
// screen position.
ScreenCase utf8(std::string name, std::string input, std::vector<RowText> rows, int row = -1, int col = -1)
{
    return {std::move(name), std::move(input), std::move(rows), row, col, kVt220Utf8};
}

// Keep this below the three constants above: they are built at run time in order of definition. A
// literal is split after a hex escape where the next character is a hex digit, or "\x80a" would be
// read as one escape. Without autowrap, 79 x's leave the cursor in column 79; the wide character
// needs two cells, so it takes 78 and 79 and replaces the last x, leaving 78.
const std::vector<ScreenCase> kUtf8Cases = {
    utf8("Two, three and four bytes", "\xc3\xa9\xe2\x80\x94\xe2\x82\xac\xf0\x9d\x84\x9e",
         {{0, "\xc3\xa9\xe2\x80\x94\xe2\x82\xac\xf0\x9d\x84\x9e"}}, 0, 4),
    utf8("A lone continuation byte", "\x80" "a", {{0, kFffd + "a"}}, 0, 2),
    utf8("A lead byte cut short by ASCII", "\xc3" "a", {{0, kFffd + "a"}}, 0, 2),
    utf8("A three-byte character cut short by its third", "\xe2\x82" "a", {{0, kFffd + "a"}}, 0, 2),
    utf8("Overlong forms", "\xc0\xaf\xe0\x80\xaf", {{0, kFffd + kFffd + kFffd + kFffd + kFffd}}),
    utf8("A surrogate", "\xed\xa0\x80", {{0, kFffd + kFffd + kFffd}}),
    utf8("Beyond U+10FFFF", "\xf4\x90\x80\x80\xf5", {{0, kFffd + kFffd + kFffd + kFffd + kFffd}}),
    utf8("A sequence cut short by a control sequence", "\xe2\x82\033[2Cx", {{0, kFffd + "  x"}}, 0, 4),
    utf8("C1 controls come only as escapes", "a\x9b" "2Jb\xc2\x9b" "2Jc", {{0, "a" + kFffd + "2Jb2Jc"}}),
    utf8("Line drawing through ESC ( 0", "\033(0lqk\033(Bq", {{0, "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90q"}}),
    utf8("SS2 shows one character from G2", "\033*0\033Nqq", {{0, "\xe2\x94\x80q"}}),
    utf8("A wide character takes two cells", kHan + "x", {{0, kHan + "x"}}, 0, 3),
    utf8("A wide character at the right margin wraps first", "\033[?7h" + repeat("x", 79) + kHan,
         {{0, repeat("x", 79)}, {1, kHan}}, 1, 2),
    utf8("A wide character in the last two columns", "\033[?7h" + repeat("x", 78) + kHan + "y",
         {{0, repeat("x", 78) + kHan}, {1, "y"}}, 1, 1),
    utf8("Without autowrap a wide character takes the last two columns", "\033[?7l" + repeat("x", 79) + kHan,
         {{0, repeat("x", 78) + kHan}}, 0, 79),
    utf8("A combining mark joins the character before", "e" + kAcute + "x", {{0, "e" + kAcute + "x"}}, 0, 2),
    utf8("A combining mark joins a wide character", kHan + kAcute, {{0, kHan + kAcute}}, 0, 2),
    utf8("A combining mark joins the last column's character", "\033[?7h\033[1;80Ha" + kAcute + "b",
         {{0, spaces(79) + "a" + kAcute}, {1, "b"}}, 1, 1),
    utf8("A combining mark with nothing before stands alone", kAcute + "x", {{0, kAcute + "x"}}, 0, 2),
    utf8("Writing over the right half of a wide character blanks the left", kHan + "\bx", {{0, " x"}}, 0, 2),
    utf8("Writing over the left half of a wide character blanks the right", kHan + "z\rx", {{0, "x z"}}, 0, 1),
    utf8("Text over half of a wide character in a run", "ab" + kHan + "z\rabc", {{0, "abc z"}}, 0, 3),
    utf8("In insert mode a wide character over half of one", "\033[4h" + kHan + "\b" + kHan, {{0, " " + kHan}}),
    utf8("Overwriting a character drops its marks", "e" + kAcute + "\bx", {{0, "x"}}, 0, 1),
};

// A TEST_P body runs for every table instantiated on its fixture, so each table has a class of its
// own although both use ScreenCase.
class Utf8Case : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Utf8Case, LeavesTheScreenAsExpected)
{
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Case, ::testing::ValuesIn(kUtf8Cases), case_name);

// SS2 and SS3 show the next character from G2 or G3, then GL is G0 again.
const std::vector<ScreenCase> kSingleShiftCases = {
    {"SS2 shows one character from G2", "\033*0\033Nqq", {{0, "\xc4q"}}, 0, 2},
    {"SS3 shows one character from G3", "\033+0\033Oqq", {{0, "\xc4q"}}, 0, 2},
    {"8-bit SS2 and SS3", "\033*0\033+A\x8eq\x8f#q", {{0, "\xc4\x9cq"}}},
    {"A GR byte after SS3 comes from G3 too", "\033+0\033O\xf1\xf1", {{0, "\xc4\xa4"}}},
    {"SS2 waits over a control", "\033*0a\033N\bqq", {{0, "\xc4q"}}, 0, 2},
    {"SS3 waits over a control sequence", "\033+0\033O\033[3Cqq", {{0, "   \xc4q"}}, 0, 5},
    {"SS2 leaves a locking shift in place", "\033)0\033*A\016\033N#q", {{0, "\x9c\xc4"}}},
    {"SS2 then a soft reset shows nothing shifted", "\033*0\033N\033[!pq", {{0, "q"}}},
    {"In VT52 mode ESC N is not a shift", "\033Fa\033Na", {{0, "\xb0\xb0"}}, -1, -1, kVt52Dec},
};

class SingleShiftCase : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(SingleShiftCase, LeavesTheScreenAsExpected)
{
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, SingleShiftCase, ::testing::ValuesIn(kSingleShiftCases), case_name);

// A shift at the end of one block applies to the run of text that opens the
// next.
TEST_F(ZemTest, SingleShiftAtTheEndOfABlock)
{
    // The block ends with SS2 pending, so the shift has to survive until the next call.
    feed("\033*0\033N");
    feed("qqqq");
    // Just the first q comes from G2, where line drawing makes it a bar; drawing the whole run in
    // one set would give four bars.
    EXPECT_EQ(row_trimmed(0), "\xc4qqq");
}

// Typed and pasted characters go out as UTF-8 on an 8-bit line.
TEST_F(ZemTest, TypedTextGoesOutAsUtf8)
{
    settings.charset = kCharsetUtf8;
    settings.bits = 8;
    com.device_specs[0] = "mem:";
    ASSERT_EQ(com_open(kNoWindow), 1);
    // One character for each UTF-8 length, 1 + 2 + 3 + 4 bytes, so ten bytes are expected on the
    // line.
    for (char32_t c : {U'a', U'\u00e9', U'\u2014', U'\U0001F600'})
        EXPECT_TRUE(send_typed_char(c));
    EXPECT_EQ(mem_line.from_terminal, "a\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace zem::test
