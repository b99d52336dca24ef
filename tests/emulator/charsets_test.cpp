/*
 * Checks which glyph each byte from the host ends up as, given the sets designated into G0 to G3,
 * the shifts that bring them into GL and GR, and the terminal and charset settings. Each table row
 * is fed through check_case, which compares the screen. The last test changes the charset setting
 * between two feeds, because designations are kept even while the IBM set hides them.
 */
#include <string>
#include <vector>

#include "config/settings.h"
#include "emulator/terminal_state.h"
#include "screen_case.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// Both ends are included; the counter is an int, so a last byte of 0xFF would still end the loop.
std::string bytes_from(int first, int last)
{
    std::string s;
    for (int b = first; b <= last; ++b)
        s += char(b);
    return s;
}

// The expected rows hold code page 437 glyphs: "q" in line drawing is 0xC4, a horizontal line, and
// byte 0xE9 through DEC supplemental is 0x82, an accented e. An octal escape takes at most three
// digits, so "\0337" is ESC 7 and "\0338" is ESC 8.
const std::vector<ScreenCase> kCharsetCases = {
    {"G0 line drawing and back to ASCII", "\033(0lqk\033(Bq", {{0, "\xda\xc4\xbfq"}}},
    {"Every line-drawing glyph", "\033(0" + bytes_from(0x5E, 0x7E),
     {{0, "^ \x04\xb0    \xf8\xf1  \xd9\xbf\xda\xc0\xc5  \xc4  \xc3\xb4\xc1\xc2\xb3\xf3\xf2\xe3\xf7\x9c\xfa"}}},
    {"G1 shows only after SO, SI returns", "\033)0q\016q\017q", {{0, "q\xc4q"}}},
    {"LS2 invokes G2 into GL", "\033*0\033nq", {{0, "\xc4"}}},
    {"LS2R invokes G2 into GR and GL stays", "\033*0\033}q\xf1", {{0, "q\xc4"}}},
    {"LS3 invokes G3 into GL", "\033+0\033oq", {{0, "\xc4"}}},
    {"LS3R invokes G3 into GR", "\033+0\033|\xf1", {{0, "\xc4"}}},
    {"LS1R invokes G1 into GR", "\033)0\033~\xf1", {{0, "\xc4"}}},
    {"UK set shows the pound sign", "\033(Aa#", {{0, "a\x9c"}}},
    {"An unknown set name designates UK", "\033(1#", {{0, "\x9c"}}},
    {"DEC supplemental into G0", "\033(<i", {{0, "\x82"}}},
    {"Start-up GR is DEC supplemental", "\xe9\xa4x", {{0, "\x82 x"}}},
    {"DEC supplemental glyphs",
     "\xa1\xa3\xab\xc4\xc7\xd6\xdf\xf1\xfc\xff\x86\x87",
     {{0, "\xad\x9c\xae\x8e\x80\x99 \xa4\x81\xb1\x86\x87"}}},
    {"VT100 mode strips bit 7 instead", "\xe9", {{0, "i"}}, -1, -1, kVt100Dec},
    {"IBM set shows bytes as they are", "\xda\x9b\xe9\x7f", {{0, "\xda\x9b\xe9\x7f"}}, -1, -1, kVt220Ibm},
    {"Designating the GR set takes effect at once", "\xf1\033*0\xf1", {{0, "\xa4\xc4"}}},
    {"ASCII into G2 shows plain letters in GR", "\033*B\xe9", {{0, "i"}}},
    {"DECRC restores the designations", "\033(0\0337\033(B\0338q", {{0, "\xc4"}}},
    {"DECRC restores the shift", "\033)0\016\0337\017\0338q", {{0, "\xc4"}}},
    {"DECRC without DECSC gives the start-up sets", "\033(0\033*0\0338q\xe9", {{0, "q\x82"}}},
    {"Designations work in VT100 mode", "\033(0q", {{0, "\xc4"}}, -1, -1, kVt100Dec},
    {"A soft reset keeps the translation until the next shift", "\033(0\033[!pq\017q", {{0, "\xc4q"}}},
};

class CharsetCase : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CharsetCase, LeavesTheScreenAsExpected)
{
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, CharsetCase, ::testing::ValuesIn(kCharsetCases), case_name);

// The host may set up its sets while the user shows IBM glyphs; switching the
// setting to DEC later shows what the host chose.
TEST_F(ZemTest, DesignationsWithTheIbmSetTakeEffectWhenSwitchedToDec)
{
    // SO and then SI leave G0, line drawing, in use.
    feed_both("\033(0\033)B\016\017q", [] { settings.charset = kCharsetIbm; });
    EXPECT_EQ(row_trimmed(0), "q");
    settings.charset = kCharsetDec;
    feed("q");
    // The first q stays as it was written; only the one fed after the switch shows as a line.
    EXPECT_EQ(row_trimmed(0), "q\xc4");
}

}  // namespace
}  // namespace zem::test
