// The glyph table both ways and UTF-8 both ways: every screen row of zem-cli
// goes out through it, and pasted text comes in.
#include <string>
#include <string_view>

#include "emulator/cp437.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

using Cp437Test = ZemTest;

// The byte of a character, or -1 when it has none.
int cp437_byte(char32_t code)
{
    std::uint8_t byte = 0;
    return unicode_to_cp437(code, byte) ? byte : -1;
}

TEST_F(Cp437Test, EveryGlyphMapsBackToItsByte)
{
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(cp437_byte(cp437_unicode[b]), b) << b;
    EXPECT_EQ(cp437_unicode[0], U' ');
}

TEST_F(Cp437Test, ControlsStayAndForeignCharactersHaveNoByte)
{
    EXPECT_EQ(cp437_byte(U'\r'), 0x0D);
    EXPECT_EQ(cp437_byte(U'\n'), 0x0A);
    EXPECT_EQ(cp437_byte(U'€'), -1);
    EXPECT_EQ(cp437_byte(U'\U0001F600'), -1);
}

TEST_F(Cp437Test, Utf8OfEachLength)
{
    std::string s;
    for (char32_t c : {U'A', U'é', U'☺', U'\U0001F600'})
        append_utf8(s, c);
    EXPECT_EQ(s, "A\xc3\xa9\xe2\x98\xba\xf0\x9f\x98\x80");
    std::u32string back;
    for (std::string_view rest = s; !rest.empty();)
        back += take_utf8(rest);
    EXPECT_EQ(back, U"Aé☺\U0001F600");
}

TEST_F(Cp437Test, MalformedUtf8GivesOneReplacementPerByteAndGoesOn)
{
    const struct {
        const char* bytes;
        std::u32string want;
    } cases[] = {
        {"\x80x", U"\uFFFDx"},                  // a continuation alone
        {"\xc3x", U"\uFFFDx"},                  // cut short by an ASCII byte
        {"\xe2\x82", U"\uFFFD\uFFFD"},          // cut short by the end
        {"\xc0\xafx", U"\uFFFD\uFFFDx"},        // overlong slash
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xff\xc3\xa9", U"\uFFFDé"},
    };
    for (const auto& c : cases) {
        std::u32string got;
        for (std::string_view rest = c.bytes; !rest.empty();)
            got += take_utf8(rest);
        EXPECT_EQ(got, c.want) << c.bytes;
    }
}

}  // namespace
}  // namespace zem::test
