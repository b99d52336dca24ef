// vttest, the host-side test program for VT100 terminals, run on an exec:
// line: its screens must come out as it expects of the terminal.
#include <poll.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comm/com_port.h"
#include "emulator/host_input.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 20;

std::string screen_text()
{
    std::string text;
    for (int row = 0; row < kRows; ++row)
        text += row_text(row) + "\n";
    return text;
}

// Text as a double-width row shows it: each character followed by its right
// half, here always a space (the last one cut as trailing).
std::string spread(std::string_view text)
{
    std::string row;
    for (char c : text)
        row += std::string(row.empty() ? "" : " ") + c;
    return row;
}

struct VttestCase {
    const char* name;
    std::vector<const char*> keys;  // caret notation, each sent once vttest waits
    std::vector<std::pair<int, std::string>> rows;  // row and its text (trailing spaces cut)
    int cols = kNarrowCols;                         // the screen's width at the end
};

using Rows = std::vector<std::pair<int, std::string>>;

// The double-height frame: line-drawing corners and bars continue into their
// right halves, the right border stands in the last character.
Rows double_size_frame()
{
    const std::string across(77, '\xc4');
    const std::string side = "\xb3" + std::string(77, ' ') + "\xb3";
    const std::string text = "\xb3   " + spread("* The mad programmer strikes again *") + "   \xb3";
    return {{7, "\xda" + across + "\xbf"}, {8, "\xda" + across + "\xbf"}, {9, side},  {10, side},
            {11, text},                     {12, text},                     {13, side}, {14, side},
            {15, "\xc0" + across + "\xd9"}, {16, "\xc0" + across + "\xd9"}};
}

// Row r of 40 double-width letters loses r + 1 characters before its last
// one: the right column steps by one character a row. Two rows then take
// the program's message.
Rows double_width_delete_character()
{
    Rows rows;
    for (int r = 0; r < kRows; ++r)
        rows.emplace_back(r, spread(std::string(std::size_t(39 - r), char('A' + r))));
    rows[3].second = spread("The right column should be staggered");
    rows[4].second = spread("by one.  Push <RETURN>" + std::string(13, 'E'));
    return rows;
}

// The ruler of a 132-column screen: the digits of columns 1 to 131.
std::string ruler_132()
{
    std::string digits;
    for (int c = 1; c < kCols; ++c)
        digits += char('0' + c % 10);
    return digits;
}

const VttestCase kCases[] = {
    {"CursorMovementBorder", {"1^M"},
     {{0, std::string(80, '*')},
      {1, "*" + std::string(78, '+') + "*"},
      {8, "*+        " + std::string(60, 'E') + "        +*"},
      {10, "*+        E The screen should be cleared,  and have an unbroken bor- E        +*"},
      {23, std::string(80, '*')}}},
    {"CursorMovementBorder132", {"1^M", "^M"},
     {{0, std::string(132, '*')},
      {1, "*" + std::string(130, '+') + "*"},
      {8, "*+" + std::string(34, ' ') + std::string(60, 'E') + std::string(34, ' ') + "+*"},
      {10, "*+" + std::string(34, ' ') + "E The screen should be cleared,  and have an unbroken bor- E" +
               std::string(34, ' ') + "+*"},
      {23, std::string(132, '*')}},
     132},
    {"Autowrap132", {"1^M", "^M", "^M", "^M"},
     {{2, "I" + std::string(130, ' ') + "i"}, {19, "Z" + std::string(130, ' ') + "z"}}, 132},
    {"WrapAround", {"2^M"},
     {{0, std::string(80, '*')}, {1, std::string(80, '*')}, {2, std::string(80, '*')}, {3, ""}}},
    {"LightBackground132", {"2^M", "^M", "^M"},
     {{0, ruler_132()}, {2, "  This is 132 column mode, light background."},
      {19, std::string(19, ' ') + "This is 132 column mode, light background.Push <RETURN>"}},
     132},
    {"InsertDeleteLineAccordion", {"8^M", "^M"},
     {{0, std::string(80, 'A')}, {1, "Top line: A's, bottom line: X's, this line, nothing more. Push <RETURN>"},
      {2, ""}, {23, std::string(80, 'X')}}},
    {"DeleteCharacter", {"8^M", "^M", "^M", "^M"},
     {{0, "AB"}, {3, "Test of 'Delete Character'. The top line should be 'AB'. Push <RETURN>"}}},
    {"InsertDeleteLineAccordion132", {"8^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M"},
     {{0, std::string(132, 'A')}, {1, "Top line: A's, bottom line: X's, this line, nothing more. Push <RETURN>"},
      {2, ""}, {23, std::string(132, 'X')}},
     132},
    {"InsertMode132", {"8^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M"},
     {{0, "A" + std::string(130, '*') + "B"}}, 132},
    {"DeleteCharacter132", {"8^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M", "^M"}, {{0, "AB"}}, 132},
    {"WideToNarrowScreen", {"9^M", "3^M"},
     {{0, ""}, {10, ""}, {11, "    Except for this line, the screen should be blank. Push <RETURN>"}, {12, ""}, {23, ""}}},
    {"NarrowToWideScreen", {"9^M", "4^M"},
     {{0, std::string(16, ' ') + spread("You should see blinking text at the bottom line.")},
      {23, std::string(16, ' ') + spread("If you can see this then the bug did not appear.")}},
     132},
    {"ColumnModeEscape", {"9^M", "6^M"}, {{1, "The screen should be in reverse, 132 column mode."}}, 132},
    {"ColumnModeEscapeBack", {"9^M", "6^M", "^M"}, {{2, "The screen should be in non-reverse, 80 column mode."}}},
    {"DoubleWidthDeleteCharacter", {"8^M", "^M", "^M", "^M", "^M", "^M"}, double_width_delete_character()},
    {"DoubleSizeFrame", {"4^M", "^M", "^M", "^M", "^M"}, double_size_frame()},
    {"EraseCharacters", {"11^M", "1^M", "2^M", "3^M"},
     {{0, std::string(76, 'E') + " **"}, {18, std::string(58, 'E') + " **"}}},
    {"ProtectedAreas", {"11^M", "1^M", "2^M", "4^M"},
     {{3, ""}, {4, std::string(20, ' ') + std::string(41, '*')}, {16, std::string(20, ' ') + std::string(41, '*')},
      {17, ""}}},
    // Each character comes from G2 (here the UK set) through SS2.
    {"SingleShifts", {"3^M", "11^M"},
     {{0, "Testing single-shift G2 into GL (SS2) with NRC disabled"},
      {4, "     32: ( )     48: (0)     64: (@)     80: (P)     96: (`)    112: (p)"},
      {7, "     35: (\x9c)     51: (3)     67: (C)     83: (S)     99: (c)    115: (s)"}}},
};

class VttestTest : public ZemTest, public ::testing::WithParamInterface<VttestCase> {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        com.device_specs[0] = "exec:vttest";
        ASSERT_EQ(com_open(kNoWindow), 1);
    }

    // Polls the line as the terminal window does, until the line has been
    // quiet for quiet_ms (vttest reads its answers and keys with timeouts of
    // its own) or the time is up.
    void poll_until_quiet(int quiet_ms, int limit_ms = 8000)
    {
        const auto start = Clock::now();
        auto last_data = start;
        while (Clock::now() - start < std::chrono::milliseconds(limit_ms)) {
            std::uint8_t buffer[kMaxRead];
            if (com.open_port == 0)
                return;
            if (com_rx_count() != 0) {
                if (int n = com_read(buffer, kMaxRead); n > 0) {
                    host_input(kNoWindow, buffer, n);
                    last_data = Clock::now();
                }
            }
            if (Clock::now() - last_data >= std::chrono::milliseconds(quiet_ms))
                return;
            poll(nullptr, 0, kPollMs);
        }
    }
};

TEST_P(VttestTest, ScreenIsAsTheProgramExpects)
{
    const VttestCase& c = GetParam();
    poll_until_quiet(800);
    ASSERT_NE(screen_text().find("Enter choice number"), std::string::npos) << screen_text();
    for (const char* key : c.keys) {
        send_caret_string(key);
        poll_until_quiet(600);
    }
    for (const auto& [row, text] : c.rows)
        EXPECT_EQ(row_trimmed(row), text) << "row " << row << "\n" << screen_text();
    EXPECT_EQ(vio.cols, c.cols);
}

INSTANTIATE_TEST_SUITE_P(Screens, VttestTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zem::test
