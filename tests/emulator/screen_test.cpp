/*
 * Calls the screen functions directly, without host sequences, and reads the outcome back from the
 * cells, term and vio. The terminal state is global, so table loops that change the grid call
 * reset_all at the start of each round. Tests that expect coloured blanks set the colours and call
 * update_attributes first, because scrolling, inserting and deleting fill with the blank cell made
 * from them.
 */
#include <string>

#include "config/settings.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// Row r shows the letter 'a' + r; line sizes cycle through 0, 1, 3.
void fill_rows()
{
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kNarrowCols; ++c)
            vio_row(r)[c].ch = std::uint8_t('a' + r);
        // Neighbouring rows get different sizes, so a scroll that moved the text but not the sizes
        // would show.
        term.line_attr[r] = std::uint8_t(r % 3 == 0 ? 0 : r % 3 == 1 ? 1 : 3);
    }
}

// A blank row gives a space and not an empty string, which keeps the collected letters at one
// character per row.
char row_letter(int r)
{
    const std::string text = row_trimmed(r);
    return text.empty() ? ' ' : text[0];
}

struct ScrollCase {
    const char* name;
    int top, left, bottom, right, lines, down;
    // Letter shown on rows 0-23 afterwards, and each row's line size.
    const char* letters;
    const char* line_sizes;
};

TEST_F(ZemTest, ScrollAreaMovesRowsWithTheirLineSizes)
{
    // In "up one", rows 2 to 4 hold c, d, e with sizes 3, 0, 1. Afterwards they hold d, e and a
    // blank with sizes 0, 1, 0: the row that opens up is single width, and row 5 keeps its f and
    // its 3.
    const ScrollCase cases[] = {
        {"up one", 2, 0, 4, 79, 1, 0, "abde fghijklmnopqrstuvwx", "010103013013013013013013"},
        {"down one", 2, 0, 4, 79, 1, 1, "ab cdfghijklmnopqrstuvwx", "010303013013013013013013"},
        {"up by the height clears", 2, 0, 4, 79, 3, 0, "ab   fghijklmnopqrstuvwx", "010003013013013013013013"},
        {"down by more than the height clears", 2, 0, 4, 79, 5, 1, "ab   fghijklmnopqrstuvwx",
         "010003013013013013013013"},
        {"zero lines clears", 2, 0, 4, 79, 0, 0, "ab   fghijklmnopqrstuvwx", "010003013013013013013013"},
        {"a bottom beyond the screen is the last row", 20, 0, 40, 79, 1, 0, "abcdefghijklmnopqrstvwx ",
         "013013013013013013010130"},
        {"a down value other than 1 scrolls up", 2, 0, 4, 79, 1, 7, "abde fghijklmnopqrstuvwx",
         "010103013013013013013013"},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        fill_rows();
        scroll_area(c.top, c.left, c.bottom, c.right, c.lines, c.down);
        std::string letters, sizes;
        for (int r = 0; r < kRows; ++r) {
            letters += row_letter(r);
            sizes += char('0' + term.line_attr[r]);
        }
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(sizes, c.line_sizes);
    }
}

TEST_F(ZemTest, ScrollAreaFillsWithTheBlankCell)
{
    // Background 1 under text colour 7 gives the blank attribute 1 * 16 + 7 = 0x17.
    term.back_colour = 1;
    update_attributes();
    fill_rows();
    // Scrolling down blanks row 0 and drops row 23; scrolling up again brings 'a' back to row 0
    // and leaves the blank on row 23.
    scroll_area(0, 0, 23, 79, 1, 1);
    scroll_area(0, 0, 23, 79, 1, 0);
    EXPECT_EQ(cell(0, 0).ch, 'a');
    EXPECT_EQ(cell(23, 79).ch, ' ');
    EXPECT_EQ(cell(23, 79).attr, 0x17);
    // Zero lines clears the area. Columns 10 to 20 are both included, so 11 cells go blank and 10
    // + 59 cells keep their 'f'.
    scroll_area(5, 10, 5, 20, 0, 0);
    EXPECT_EQ(row_text(5), std::string(10, 'f') + std::string(11, ' ') + std::string(59, 'f'));
    EXPECT_EQ(cell(5, 10).attr, 0x17);
}

struct ShiftCase {
    int col;
    int n;
    bool insert;
    int shift;  // what the count comes to
};

TEST_F(ZemTest, InsertAndDeleteCellsBoundTheCount)
{
    std::string digits;
    for (int i = 0; i < kNarrowCols; ++i)
        digits += char('0' + i % 10);
    // A count below 1 acts as 1, and a large one stops at the end of the row: from column 70, 200
    // comes to 80 - 70 = 10.
    const ShiftCase cases[] = {
        {2, 0, true, 1},    {2, 0, false, 1},    {2, -5, true, 1},  {70, 200, true, 10},
        {70, 200, false, 10}, {0, 3, true, 3}, {77, 2, false, 2}, {79, 1, true, 1},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + (c.insert ? " insert " : " delete ") + std::to_string(c.n));
        reset_all();
        term.back_colour = 1;
        update_attributes();
        for (int i = 0; i < kNarrowCols; ++i)
            vio_row(0)[i].ch = std::uint8_t(digits[i]);
        move_cursor(0, c.col);
        c.insert ? insert_cells(c.n) : delete_cells(c.n);
        const std::string blanks(c.shift, ' ');
        // Deleting 2 at column 77 keeps digits 0 to 76, pulls in the digit of column 79 and ends
        // with 2 blanks, 80 cells again. Inserting 3 at column 0 gives 3 blanks and the first 77
        // digits.
        const std::string expected =
            c.insert ? digits.substr(0, c.col) + blanks + digits.substr(c.col, kNarrowCols - c.col - c.shift)
                     : digits.substr(0, c.col) + digits.substr(c.col + c.shift) + blanks;
        EXPECT_EQ(row_text(0), expected);
        // Inserting opens its blanks at the cursor, deleting at the right end of the row.
        const int blank_col = c.insert ? c.col : kNarrowCols - c.shift;
        EXPECT_EQ(cell(0, blank_col).attr, 0x17);
        // Text pushed off the end of row 0 must not run on into row 1.
        EXPECT_EQ(row_text(1), std::string(kNarrowCols, ' '));
    }
}

TEST_F(ZemTest, ColumnModeSetsTheWidthShownAndThePlatformCursorFollows)
{
    set_column_mode(true);
    EXPECT_EQ(vio_screen_size().cols, 132);
    EXPECT_EQ(vio_screen_size().rows, 24);
    move_cursor(5, 100);
    EXPECT_EQ(term.cursor_col, 100);
    EXPECT_EQ(vio.cursor_row, 5);
    EXPECT_EQ(vio.cursor_col, 100);
    set_column_mode(false);
    EXPECT_EQ(vio_screen_size().cols, 80);
    // The cursor was at column 100, which an 80-column screen does not have; the change of mode
    // takes it home.
    EXPECT_EQ(vio.cursor_col, 0);
}

struct AttributeCase {
    const char* name;
    int text, back, bold;
    bool inverse;
    std::uint16_t renditions;
    int attr;
    int ext;
};

TEST_F(ZemTest, MakeAttributeCombinesColoursAndRenditions)
{
    // The attribute byte is background * 16 + text. Bold colour 0 adds 8 to the text colour, so 2
    // becomes 0x0A. With reverse, the bold colour 15 ends up in the background half, which gives
    // 0xF0.
    const AttributeCase cases[] = {
        {"plain", 7, 0, 15, false, 0, 0x07, 0},
        {"reverse", 7, 0, 15, false, kReverse, 0x70, 0},
        {"bold takes the bold colour", 7, 0, 15, false, kBold, 0x0F, 0},
        {"bold colour 12 is bright red", 7, 0, 12, false, kBold, 0x0C, 0},
        {"bold colour 0 keeps the colour and brightens it", 2, 0, 0, false, kBold, 0x0A, 0},
        {"bold reverse brightens the background", 7, 0, 15, false, kBold | kReverse, 0xF0, 0},
        {"bold on an inverse screen brightens the background", 0, 7, 15, true, kBold, 0xF0, 0},
        {"bold reverse on an inverse screen brightens the text", 0, 7, 15, true, kBold | kReverse, 0x0F, 0},
        {"underline", 7, 0, 15, false, kUnderlined, 0x07, kUnderline},
        {"blink is not shown", 7, 0, 15, false, kBlink, 0x07, 0},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        term.text_colour = std::int16_t(c.text);
        term.back_colour = std::int16_t(c.back);
        term.bold_colour = std::int16_t(c.bold);
        settings.screen = c.inverse;
        ScreenCell target{'x', 0, 0, 0};
        make_attribute(c.renditions, target);
        EXPECT_EQ(target.attr, c.attr);
        EXPECT_EQ(target.ext, c.ext);
        EXPECT_EQ(term.fg_nibble, c.attr & 0x0F);
        EXPECT_EQ(term.bg_nibble, c.attr >> 4);
    }
}

TEST_F(ZemTest, MakeAttributeKeepsTheOtherExtendedBits)
{
    // Underlining adds 0x80 to the extended byte, and removing it must leave the 0x01 that was
    // there before.
    ScreenCell target{'x', 0, 0x01, 0};
    make_attribute(kUnderlined, target);
    EXPECT_EQ(target.ext, 0x81);
    make_attribute(0, target);
    EXPECT_EQ(target.ext, 0x01);
}

struct InversionCase {
    int bold;
    int text_once, back_once, text_twice, back_twice;
};

TEST_F(ZemTest, InvertScreenSwapsColoursAndBrightensWhite)
{
    // Text 7 on 0 becomes 0 on 15, not 0 on 7. Going back, the white text returns as 7 when the
    // bold colour is 15, but as 15 when the bold colour is 7.
    const InversionCase cases[] = {
        {15, 0, 15, 7, 0},
        {7, 0, 15, 15, 0},
    };
    for (const InversionCase& c : cases) {
        SCOPED_TRACE(c.bold);
        reset_all();
        term.bold_colour = std::int16_t(c.bold);
        invert_screen(kNoWindow);
        EXPECT_EQ(term.text_colour, c.text_once);
        EXPECT_EQ(term.back_colour, c.back_once);
        EXPECT_EQ(term.blank_cell.attr, c.back_once * 16 + c.text_once);
        invert_screen(kNoWindow);
        EXPECT_EQ(term.text_colour, c.text_twice);
        EXPECT_EQ(term.back_colour, c.back_twice);
    }
}

TEST_F(ZemTest, InvertScreenRewritesEveryCell)
{
    vio_row(0)[1].attr = 0x1E;   // yellow on blue
    vio_row(23)[79].attr = 0x4F;  // bright white on red
    invert_screen(kNoWindow);
    // The halves of each attribute change places: 0x1E becomes 0xE1 and 0x4F becomes 0xF4. Plain
    // 0x07 turns into 0xF0, because its white is brightened as it becomes the background.
    EXPECT_EQ(cell(0, 0).attr, 0xF0);
    EXPECT_EQ(cell(0, 1).attr, 0xE1);
    EXPECT_EQ(cell(23, 79).attr, 0xF4);
    invert_screen(kNoWindow);
    EXPECT_EQ(cell(0, 0).attr, 0x07);
    EXPECT_EQ(cell(0, 1).attr, 0x16);  // yellow comes back as brown
}

TEST_F(ZemTest, InvertScreenFillsTheWindowWithTheNewBackground)
{
    // Indexed by the text colour, which inversion turns into the background. The loop leaves out
    // 5, so that entry is not compared.
    const int fill_for_text[8] = {-1, 9, 12, 13, 10, 0, 6, -2};
    for (int text : {0, 1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(text);
        reset_all();
        term.text_colour = std::int16_t(text);
        invert_screen(7);
        ASSERT_EQ(headless_ws.fills.size(), 1u);
        EXPECT_EQ(headless_ws.fills[0].first, 7u);
        EXPECT_EQ(headless_ws.fills[0].second, fill_for_text[text]);
    }
}

TEST_F(ZemTest, InitScreenSetsTabsEveryEightColumnsAndBlanksTheGrid)
{
    // Column 0 has no stop; the first is at column 8, then 16, 24 and so on up to the widest
    // screen.
    for (int c = 0; c < kMaxColumns; ++c)
        EXPECT_EQ(term.tab_stops[c], c > 0 && c % 8 == 0 ? 1 : 0) << c;
    for (int r = 0; r < kRows; ++r)
        EXPECT_EQ(row_text(r), std::string(kNarrowCols, ' '));
    EXPECT_EQ(cell(12, 40).attr, 0x07);
    EXPECT_EQ(vio.cursor_type.attr, 0);
}

}  // namespace
}  // namespace zem::test
