// The glyph table both ways and its UTF-8 form, which every screen row of
// zem-cli goes through.
#include <string>

#include "emulator/cp437.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

using Cp437Test = ZemTest;

TEST_F(Cp437Test, EveryGlyphMapsBackToItsByte)
{
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(unicode_to_cp437(cp437_unicode[b]), b) << b;
    EXPECT_EQ(cp437_unicode[0], U' ');
}

TEST_F(Cp437Test, ControlsStayAndForeignCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(unicode_to_cp437(U'\r'), 0x0D);
    EXPECT_EQ(unicode_to_cp437(U'\n'), 0x0A);
    EXPECT_EQ(unicode_to_cp437(U'€'), '?');
    EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), '?');
}

TEST_F(Cp437Test, Utf8OfEachLength)
{
    std::string s;
    for (char32_t c : {U'A', U'é', U'☺', U'\U0001F600'})
        append_utf8(s, c);
    EXPECT_EQ(s, "A\xc3\xa9\xe2\x98\xba\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace zem::test
