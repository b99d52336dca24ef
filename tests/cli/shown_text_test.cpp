// What zem-cli prints of text from outside: controls, C1, the hidden format
// characters and malformed UTF-8 escaped, every other character as it came.
#include <gtest/gtest.h>

#include "cli/shown_text.h"

namespace zem::test {
namespace {

struct ShownCase {
    const char* text;
    const char* shown;
};

const ShownCase kShown[] = {
    {"plain/path name.txt", "plain/path name.txt"},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"a\x1B[2Jb\r\n\t\x7F", "a\\x1b[2Jb\\x0d\\x0a\\x09\\x7f"},
    {"\x9B" "31m", "\\x9b31m"},
    {"\xC2\x9B" "31m", "\\u009b31m"},
    {"\xE2\x80\xAE" "exe.txt\xE2\x81\xA6", "\\u202eexe.txt\\u2066"},
    {"tag\xF3\xA0\x81\x81", "tag\\U000e0041"},
    {"caf\xE9 \xE2\x82", "caf\\xe9 \\xe2\\x82"},
};

TEST(ShownText, EscapesWhatCouldDriveTheTerminal)
{
    for (const ShownCase& c : kShown)
        EXPECT_EQ(shown_text(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace zem::test
