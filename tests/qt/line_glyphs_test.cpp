// Line-drawing characters fill their cells: a line runs on unbroken from
// cell to cell, across rows too, at any font size and on double-size rows.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <string>
#include <string_view>
#include <vector>

#include "emulator/host_input.h"
#include "emulator/terminal_state.h"
#include "view_fixture.h"
#include "resources/resources.h"
#include "shell/qt/frame_window.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/terminal_view.h"
#include "shell/terminal_window.h"

namespace zem::qt_test {
namespace {

constexpr QRgb kForeground = 0xAAAAAA;  // the text colour the window opens with

class LineGlyphsTest : public ViewTest {
protected:
    // The font sizes the window is tried at: as it opens, smaller and larger.
    std::vector<QSize> frame_sizes() const
    {
        const QSize opened = frame_->size();
        return {opened, opened * 0.8, opened * 1.3, opened * 1.7, opened * 2.2};
    }

    void resize_to(QSize size)
    {
        frame_->resize(size);
        run_loop_for(100);
    }
};

// Wholly the line's colour: a glyph's edge blended into the background
// shows as a seam.
bool inked(const QImage& image, int x, int y)
{
    return (image.pixel(x, y) & 0xFFFFFF) == kForeground;
}

// Whether some pixel row of the stretch is inked from its first pixel to its last.
bool unbroken_across(const QImage& image, const QRect& stretch)
{
    for (int y = stretch.top(); y <= stretch.bottom(); ++y) {
        int x = stretch.left();
        while (x <= stretch.right() && inked(image, x, y))
            ++x;
        if (x > stretch.right())
            return true;
    }
    return false;
}

bool unbroken_down(const QImage& image, const QRect& stretch)
{
    for (int x = stretch.left(); x <= stretch.right(); ++x) {
        int y = stretch.top();
        while (y <= stretch.bottom() && inked(image, x, y))
            ++y;
        if (y > stretch.bottom())
            return true;
    }
    return false;
}

TEST_F(LineGlyphsTest, HorizontalLineRunsUnbrokenAcrossTheCells)
{
    struct Row {
        const char* name;
        int row;
        const char* size;  // the line-size sequence
        int chars;
    };
    const Row rows[] = {
        {"single", 2, "", kNarrowCols},
        {"double width", 5, "\x1b#6", kNarrowCols / 2},
        {"double height, top", 8, "\x1b#3", kNarrowCols / 2},
        {"double height, bottom", 9, "\x1b#4", kNarrowCols / 2},
    };
    std::string lines = "\x1b(0";
    for (const Row& r : rows)
        lines += "\x1b[" + std::to_string(r.row + 1) + ";1H" + r.size + std::string(std::size_t(r.chars), 'q');
    host_sends(lines + "\x1b(B\x1b[20;1H");
    for (QSize size : frame_sizes()) {
        resize_to(size);
        SCOPED_TRACE(view_->font_pixels());
        const QImage image = shown();
        for (const Row& r : rows)
            EXPECT_TRUE(unbroken_across(image, view_->cell_rect(r.row, 0).united(view_->cell_rect(r.row, kNarrowCols - 1))))
                << r.name;
    }
}

TEST_F(LineGlyphsTest, VerticalLineRunsUnbrokenDownTheRows)
{
    std::string column = "\x1b(0";
    for (int row = 1; row <= kRows; ++row)
        column += "\x1b[" + std::to_string(row) + ";6Hx";
    host_sends(column + "\x1b(B\x1b[1;40H");
    for (QSize size : frame_sizes()) {
        resize_to(size);
        SCOPED_TRACE(view_->font_pixels());
        const QRect line = view_->cell_rect(0, 5).united(view_->cell_rect(kRows - 1, 5));
        EXPECT_TRUE(unbroken_down(shown(), line));
    }
}

// A corner's arms reach the edges it points to, where the next cells' lines
// go on: the top and left sides of a box drawn with the IBM set's glyphs.
TEST_F(LineGlyphsTest, CornersMeetTheLinesBesideThem)
{
    host_sends("\x1b[5;5H\x1b(0lqqk\x1b[6;5Hx\x1b[7;5Hm\x1b(B\x1b[20;1H");
    for (QSize size : frame_sizes()) {
        resize_to(size);
        SCOPED_TRACE(view_->font_pixels());
        const QImage image = shown();
        const QRect top = view_->cell_rect(4, 4).united(view_->cell_rect(4, 7));
        const QRect left = view_->cell_rect(4, 4).united(view_->cell_rect(6, 4));
        const QPoint centre_l = view_->cell_rect(4, 4).center();
        const QPoint centre_k = view_->cell_rect(4, 7).center();
        const QPoint centre_m = view_->cell_rect(6, 4).center();
        EXPECT_TRUE(unbroken_across(image, QRect(QPoint(centre_l.x(), top.top()), QPoint(centre_k.x(), top.bottom()))));
        EXPECT_TRUE(unbroken_down(image, QRect(QPoint(left.left(), centre_l.y()), QPoint(left.right(), centre_m.y()))));
    }
}

}  // namespace
}  // namespace zem::qt_test
