// The lines that scroll off the top of the whole screen, as the host's
// output leaves them there.
#include <string>
#include <vector>

#include "clip/cell_text.h"
#include "config/settings.h"
#include "emulator/history.h"
#include "emulator/vio.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

std::string kept_text(int index)
{
    ScreenCell cells[kCols];
    history_read(index, cells, kCols);
    return cells_text(cells, history_line(index).size, 0, kCols - 1);
}

std::vector<std::string> kept_lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < history.count; ++i)
        lines.push_back(kept_text(i));
    return lines;
}

// Lines "L0" to "L<n-1>", each on a line of its own.
std::string numbered_lines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? "\r\nL" : "L") + std::to_string(i);
    return text;
}

TEST_F(ZemTest, HistoryKeepsWhatLeavesTheWholeScreen)
{
    struct Case {
        const char* name;
        const char* config;  // scrollback, or "" for the default
        std::string input;
        std::vector<std::string> kept;
        int numbered;  // lines that left the screen while kept
    };
    const Case cases[] = {
        {"whole screen", "", numbered_lines(27), {"L0", "L1", "L2"}, 3},
        {"region scrolls", "", "\x1b[2;24r" + numbered_lines(30), {}, 0},
        {"top row region", "", "\x1b[1;23r" + numbered_lines(30), {}, 0},
        {"none kept", "0", numbered_lines(30), {}, 0},
        {"ring wraps", "2", numbered_lines(30), {"L4", "L5"}, 6},
        {"reverse index", "", "\x1b[24H\r\n\x1b[H\x1bM\x1bM", {""}, 1},
        {"clear and reset keep it", "", numbered_lines(25) + "\x1b[2J\x1b" "c" + "\x1b[H\x1b[J", {"L0"}, 1},
        {"double width", "", "\x1b#6Wide" + numbered_lines(25).substr(2), {"Wide"}, 1},
    };
    for (const Case& c : cases) {
        reset_all();
        if (c.config[0] != '\0')
            settings.scrollback = std::stoi(c.config);
        feed(c.input);
        EXPECT_EQ(kept_lines(), c.kept) << c.name;
        EXPECT_EQ(history.kept, c.numbered) << c.name;
    }
}

// A line keeps its cells up to the last change; the rest comes back as the
// cell the row ended with, its colour too.
TEST_F(ZemTest, HistoryLinesAreTrimmedAndComeBackWhole)
{
    ScreenCell before[kCols];
    feed("\x1b[44mab\x1b[K\x1b[0m\r\n");
    std::copy_n(vio_row(0), kCols, before);
    feed(std::string(kRows, '\n'));
    ASSERT_GE(history.count, 1);
    EXPECT_EQ(history_line(0).cells.size(), 2u);
    EXPECT_LT(history_bytes(), kCols * sizeof(ScreenCell));
    ScreenCell after[kCols];
    history_read(0, after, kCols);
    for (int c = 0; c < vio.cols; ++c) {
        EXPECT_EQ(after[c].ch, before[c].ch) << c;
        EXPECT_EQ(after[c].attr, before[c].attr) << c;
    }
}

// A smaller setting keeps the newest lines; numbers stay with their lines.
TEST_F(ZemTest, HistoryShrinksToANewSettingKeepingTheNewest)
{
    feed(numbered_lines(34));
    ASSERT_EQ(history.count, 10);
    settings.scrollback = 3;
    feed("\r\nL34");
    EXPECT_EQ(kept_lines(), (std::vector<std::string>{"L8", "L9", "L10"}));
    EXPECT_EQ(history_number(0), 8);
    ScreenCell cells[kCols];
    std::uint8_t size = 0;
    ASSERT_TRUE(read_numbered_line(history.kept, cells, size));
    EXPECT_EQ(cells_text(cells, size, 0, kCols - 1), "L11");
    EXPECT_FALSE(read_numbered_line(7, cells, size));
    EXPECT_FALSE(read_numbered_line(history.kept + kRows, cells, size));
}

}  // namespace
}  // namespace zem::test
