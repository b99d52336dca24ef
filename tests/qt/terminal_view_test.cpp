// The window shows what the host sent: colours, underline, the cursor and
// the margin, read back from what the platform was given to show.
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

#include <string>
#include <string_view>

#include "emulator/host_input.h"
#include "emulator/terminal_state.h"
#include "qt_fixture.h"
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

class TerminalViewTest : public QtWsTest {
protected:
    void SetUp() override
    {
        QtWsTest::SetUp();
        ws_register_class(kTerminalClass, VTWNDPROC);
        terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
        frame_ = frame_window(terminal_window.frame);
        ASSERT_NE(frame_, nullptr);
        view_ = frame_->view();
        run_loop_for(100);
    }

    void host_sends(std::string_view bytes)
    {
        host_input(terminal_window.client, reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
        run_loop_for(100);
    }

    // What the platform shows of the view: the window's backing store, so a
    // cell that was changed but never handed to Qt shows its old colours.
    QImage shown() const
    {
        const QPixmap window = QGuiApplication::primaryScreen()->grabWindow(frame_->winId());
        const QPoint at = view_->mapTo(frame_, QPoint(0, 0));
        return window.toImage().copy(QRect(at, view_->size()));
    }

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
            for (int c = 0; c < kCols; ++c) {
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

    FrameWindow* frame_ = nullptr;
    TerminalView* view_ = nullptr;
};

TEST_F(TerminalViewTest, OpensShowingEveryCell)
{
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(view_->rect().contains(view_->cell_rect(kRows - 1, kCols - 1)));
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
    EXPECT_EQ(cell_corner(image, kRows - 1, kCols - 1), bg_of(kRows - 1, kCols - 1));  // the cells keep theirs
}

}  // namespace
}  // namespace zem::qt_test
