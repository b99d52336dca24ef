// The window shows what the host sent: colours, underline, the cursor and
// the margin, read back from what the platform was given to show.
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "view_fixture.h"
#include "resources/resources.h"
#include "shell/qt/frame_window.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/terminal_view.h"
#include "shell/terminal_window.h"

namespace zem::qt_test {
namespace {

// The PC text colours as the window is to show them.
const QRgb kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr QRgb kBlue = 0x0000AA;
constexpr QRgb kRed = 0xAA0000;

QRgb fg_of(int row, int col)
{
    return kPalette[vio_cell(row, col).attr & 0x0F];
}

QRgb bg_of(int row, int col)
{
    return kPalette[vio_cell(row, col).attr >> 4];
}

class TerminalViewTest : public ViewTest {
protected:
    QRgb pixel(const QImage& image, QPoint at) const { return image.pixel(at) & 0xFFFFFF; }
    QRgb cell_corner(const QImage& image, int row, int col) const
    {
        return pixel(image, view_->cell_rect(row, col).topLeft());
    }
    // Cells whose top left pixel is not the background vio gives them (the
    // foreground under the cursor).
    int cells_unlike_vio(const QImage& image) const
    {
        int wrong = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kNarrowCols; ++c) {
                const bool cursor = r == vio.cursor_row && c == vio.cursor_col;
                wrong += cell_corner(image, r, c) != (cursor ? fg_of(r, c) : bg_of(r, c));
            }
        return wrong;
    }
    bool cell_has(const QImage& image, int row, int col, QRgb colour) const
    {
        const QRect r = view_->cell_rect(row, col);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (pixel(image, {x, y}) == colour)
                    return true;
        return false;
    }

    // The pixels of a stretch of cells, rows first to last.
    QImage cells(const QImage& image, int first_row, int last_row, int first_col, int last_col) const
    {
        return image.copy(view_->cell_rect(first_row, first_col).united(view_->cell_rect(last_row, last_col)));
    }
};

// Where the text colour stands out from the background: the glyph's box,
// and how many pixels it inks.
struct Ink {
    QRect box;
    int pixels = 0;
    int weight = 0;  // how far the inked pixels stand from the background, summed
    // The leftmost inked column of a row of pixels, or -1.
    int left_in_row(const QImage& image, int y, QRgb background) const
    {
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != background)
                return x;
        return -1;
    }
};

Ink ink_of(const QImage& image, QRgb background)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != background) {
                ink.box = ink.box.united(QRect(x, y, 1, 1));
                ++ink.pixels;
                ink.weight += std::abs(qGray(image.pixel(x, y)) - qGray(background));
            }
    return ink;
}

// The regions Qt was asked to paint.
class PaintRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

TEST_F(TerminalViewTest, OpensShowingEveryCell)
{
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(view_->rect().contains(view_->cell_rect(kRows - 1, kNarrowCols - 1)));
    EXPECT_TRUE(view_->hasFocus() || QGuiApplication::focusObject() == view_);
}

TEST_F(TerminalViewTest, ShowsColouredTextAndTheCursor)
{
    host_sends("\x1b[31;44mHi \x1b[4mu\x1b[0m");
    QImage image = shown();
    EXPECT_EQ(cell_corner(image, 0, 0), kBlue);
    EXPECT_TRUE(cell_has(image, 0, 0, kRed));  // the stems of the H
    EXPECT_TRUE(cell_has(image, 0, 1, kRed));
    // Underline: one line of the text colour across the whole cell.
    const QRect u = view_->cell_rect(0, 3);
    int underline_rows = 0;
    for (int y = u.top(); y <= u.bottom(); ++y)
        underline_rows += pixel(image, {u.left(), y}) == kRed && pixel(image, {u.right(), y}) == kRed;
    EXPECT_EQ(underline_rows, 1);
    // The block cursor after the text shows the cell inverted.
    EXPECT_EQ(vio.cursor_col, 4);
    EXPECT_EQ(cell_corner(image, 0, 4), fg_of(0, 4));
    EXPECT_NE(fg_of(0, 4), bg_of(0, 4));
    EXPECT_EQ(cells_unlike_vio(image), 0);

    host_sends("\r");
    image = shown();
    EXPECT_EQ(cell_corner(image, 0, 0), kRed);
    EXPECT_EQ(cell_corner(image, 0, 4), bg_of(0, 4));
    EXPECT_EQ(cells_unlike_vio(image), 0);
}

TEST_F(TerminalViewTest, ShowsWhatScrolledAndWhatWasCleared)
{
    std::string bytes = "\x1b[44mA\r\n\x1b[42mB\x1b[41m";
    for (int i = 0; i < kRows - 1; ++i)
        bytes += "\r\n";
    host_sends(bytes);
    QImage image = shown();
    EXPECT_EQ(vio_cell(0, 0).ch, 'B');
    EXPECT_EQ(cell_corner(image, 0, 0), 0x00AA00u);
    EXPECT_EQ(cells_unlike_vio(image), 0);

    host_sends("\x1b[46m\x1b[2J");
    image = shown();
    EXPECT_EQ(cell_corner(image, 0, 0), 0x00AAAAu);
    EXPECT_EQ(cells_unlike_vio(image), 0);
}

TEST_F(TerminalViewTest, MarginTakesTheFillColour)
{
    term.back_colour = 6;  // brown: its fill is yellow, asked for by the resize
    frame_->resize(frame_->width() + 40, frame_->height() + 30);
    run_loop_for(100);
    QImage image = shown();
    const QPoint corner(image.width() - 1, image.height() - 1);
    EXPECT_EQ(pixel(image, corner), 0xFFFF00u);

    ws_fill_client(terminal_window.client, CLR_DARKBLUE);
    run_loop_for(100);
    image = shown();
    EXPECT_EQ(pixel(image, corner), 0x000080u);
    EXPECT_EQ(cell_corner(image, kRows - 1, kNarrowCols - 1), bg_of(kRows - 1, kNarrowCols - 1));  // the cells keep theirs
}

TEST_F(TerminalViewTest, OnlyTheChangedCellsArePainted)
{
    host_sends("\x1b[1;1H");
    PaintRecorder recorder;
    view_->installEventFilter(&recorder);
    host_sends("A\x1b[24;80HB");
    view_->removeEventFilter(&recorder);
    EXPECT_TRUE(recorder.painted.contains(view_->cell_rect(0, 0)));
    EXPECT_TRUE(recorder.painted.contains(view_->cell_rect(kRows - 1, kNarrowCols - 1)));
    // Two corners, not the screen between them.
    EXPECT_FALSE(recorder.painted.intersects(view_->cell_rect(kRows / 2, kNarrowCols / 2)));
    const QRect cell = view_->cell_rect(0, 0);
    int area = 0;
    for (const QRect& r : recorder.painted)
        area += r.width() * r.height();
    EXPECT_LE(area, 4 * cell.width() * cell.height());
}

// A character beyond code page 437 shows its own glyph, not the '?' its
// cell holds for readers of glyph bytes.
TEST_F(TerminalViewTest, ShowsUnicodeCharactersOfUtf8Text)
{
    settings.charset = kCharsetUtf8;
    host_sends("\x1b[1;1H\xce\xbb\x1b[3;1H?\x1b[10;10H");
    const QImage image = shown();
    const QImage lambda = cells(image, 0, 0, 0, 0);
    ASSERT_GT(ink_of(lambda, 0).pixels, 0);
    EXPECT_NE(lambda, cells(image, 2, 2, 0, 0));
}

TEST_F(TerminalViewTest, DoubleWidthGlyphsAreTwiceAsWide)
{
    host_sends("\x1b[1;1H\x1b#6W\x1b[3;1HW\x1b[10;10H");
    const QImage image = shown();
    const Ink wide = ink_of(cells(image, 0, 0, 0, 1), 0);
    const Ink normal = ink_of(cells(image, 2, 2, 0, 1), 0);
    ASSERT_GT(normal.pixels, 0);
    EXPECT_NEAR(wide.box.width(), 2 * normal.box.width(), 2);
    EXPECT_NEAR(wide.box.left(), 2 * normal.box.left(), 2);
    EXPECT_NEAR(wide.box.height(), normal.box.height(), 1);
    EXPECT_EQ(cells_unlike_vio(image), 0);
}

TEST_F(TerminalViewTest, DoubleHeightHalvesMakeOneTallGlyph)
{
    host_sends("\x1b[5;1H\x1b#3E\x1b[6;1H\x1b#4E\x1b[8;1HE\x1b[20;20H");
    const QImage image = shown();
    const QImage tall = cells(image, 4, 5, 0, 1);
    const Ink both = ink_of(tall, 0);
    const Ink normal = ink_of(cells(image, 7, 7, 0, 1), 0);
    ASSERT_GT(normal.pixels, 0);
    EXPECT_NEAR(both.box.width(), 2 * normal.box.width(), 2);
    EXPECT_NEAR(both.box.height(), 2 * normal.box.height(), 2);
    EXPECT_NEAR(both.box.top(), 2 * normal.box.top(), 2);
    // The stem runs on across the rows: the halves meet where they should.
    const int seam = view_->cell_rect(5, 0).top() - view_->cell_rect(4, 0).top();
    const int above = both.left_in_row(tall, seam - 1, 0);
    EXPECT_GE(above, 0);
    EXPECT_EQ(both.left_in_row(tall, seam, 0), above);
}

TEST_F(TerminalViewTest, BoldShowsOnTheLightScreen)
{
    settings.screen = 1;
    invert_screen(terminal_window.client);
    host_sends("A\x1b[1mA\x1b[0m\x1b[10;10H");
    const QImage image = shown();
    const QRgb background = cell_corner(image, 0, 0);
    EXPECT_EQ(qGray(background), 255);
    // The colour alone would not tell them apart here; the weight does.
    EXPECT_EQ(cell_corner(image, 0, 1), background);
    const Ink normal = ink_of(cells(image, 0, 0, 0, 0), background);
    const Ink bold = ink_of(cells(image, 0, 0, 1, 1), background);
    EXPECT_GT(normal.pixels, 0);
    EXPECT_GT(bold.weight, normal.weight + normal.weight / 8) << normal.weight << " " << bold.weight;
}

TEST_F(TerminalViewTest, BlinkingTextBlinksWhileTheWindowIsActive)
{
    frame_->activateWindow();
    run_loop_for(100);
    ASSERT_TRUE(view_->isActiveWindow());
    host_sends("\x1b[5mBLINK\x1b[0m still\x1b[10;10H");
    const auto text = [&] { return cells(shown(), 0, 0, 0, 10); };
    // Waits up to three seconds for the text to look other than it does.
    const auto changes = [&](const QImage& from) {
        for (int i = 0; i < 30; ++i) {
            run_loop_for(100);
            if (text() != from)
                return true;
        }
        return false;
    };
    const QImage first = text();
    ASSERT_TRUE(changes(first));
    const QImage second = text();
    EXPECT_EQ(cells(second, 0, 0, 6, 10), cells(first, 0, 0, 6, 10));  // the rest stays
    EXPECT_TRUE(changes(second));

    // Another window takes the focus: the text stays in view.
    QWidget other;
    other.show();
    other.activateWindow();
    run_loop_for(100);
    ASSERT_FALSE(view_->isActiveWindow());
    EXPECT_FALSE(view_->blink_hidden());
    const QImage steady = text();
    EXPECT_GT(ink_of(steady, 0).pixels, 0);
    EXPECT_FALSE(changes(steady));
}

TEST_F(TerminalViewTest, FontFollowsTheWindowSize)
{
    host_sends("\x1b[44mW\x1b[0m\x1b[10;10H");
    const int pixels = view_->font_pixels();
    const Ink small = ink_of(cells(shown(), 0, 0, 0, 0), 0x0000AA);
    frame_->resize(frame_->width() * 2, frame_->height() * 2);
    run_loop_for(100);
    EXPECT_GT(view_->font_pixels(), pixels);
    QImage image = shown();
    const Ink big = ink_of(cells(image, 0, 0, 0, 0), 0x0000AA);
    EXPECT_GT(big.box.height(), small.box.height() * 3 / 2);
    EXPECT_TRUE(view_->rect().contains(view_->cell_rect(kRows - 1, kNarrowCols - 1)));
    const QRect grid = view_->cell_rect(0, 0).united(view_->cell_rect(kRows - 1, kNarrowCols - 1));
    EXPECT_TRUE(grid.width() * 10 > view_->width() * 9 || grid.height() * 10 > view_->height() * 9);
    EXPECT_EQ(cells_unlike_vio(image), 0);

    frame_->resize(frame_->sizeHint());
    run_loop_for(100);
    EXPECT_EQ(view_->font_pixels(), pixels);
}

// The wide screen shown whole: a character in the last of the 132 columns
// inks its cell, all of whose cells the view holds; back at 80 columns the
// window and the font are as they were.
class WideScreenTest : public TerminalViewTest {
protected:
    void switch_and_back(const std::function<void(int font_before, QSize frame_before)>& check_wide)
    {
        const int font_before = view_->font_pixels();
        const QSize frame_before = frame_->size();
        host_sends("\x1b[?3h\x1b[1;132H#\x1b[24;1H");
        EXPECT_TRUE(view_->rect().contains(view_->cell_rect(kRows - 1, kCols - 1)));
        EXPECT_GT(ink_of(cells(shown(), 0, 0, kCols - 1, kCols - 1), bg_of(0, kCols - 1)).pixels, 0);
        EXPECT_EQ(cells_unlike_vio(shown()), 0);
        check_wide(font_before, frame_before);

        host_sends("\x1b[?3l");
        EXPECT_EQ(view_->font_pixels(), font_before);
        EXPECT_EQ(frame_->size(), frame_before);
    }
    int room() const { return frame_->screen()->availableGeometry().width(); }
};

TEST_F(WideScreenTest, WindowWidensAndKeepsTheFontWhereTheDesktopHasRoom)
{
    frame_->resize(frame_->width() / 2, frame_->height() / 2);
    run_loop_for(100);
    const int cell = view_->cell_rect(0, 0).width();
    ASSERT_LT(frame_->width() + (kCols - kNarrowCols) * cell, room());
    switch_and_back([&](int font_before, QSize frame_before) {
        EXPECT_EQ(view_->font_pixels(), font_before);
        EXPECT_GT(frame_->width(), frame_before.width());
        EXPECT_GE(view_->width(), kCols * cell);
        EXPECT_EQ(frame_->height(), frame_before.height());
    });
}

TEST_F(WideScreenTest, FontNarrowsWhereTheDesktopHasNoRoom)
{
    const int cell = view_->cell_rect(0, 0).width();
    ASSERT_GT(frame_->width() + (kCols - kNarrowCols) * cell, room());
    switch_and_back([&](int font_before, QSize frame_before) {
        EXPECT_LT(view_->font_pixels(), font_before);
        EXPECT_EQ(frame_->size(), frame_before);
    });
}

}  // namespace
}  // namespace zem::qt_test
