// The history and the selection in the window as the user meets them: the
// wheel, Shift+Page Up/Down and the scroll bar, the mouse's selections,
// Copy, the middle button's paste and Edit Find.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <string_view>

#include "clip/selection.h"
#include "comm/device_mem.h"
#include "dialog_user.h"
#include "emulator/history.h"
#include "emulator/host_input.h"
#include "shell/find_dialog.h"
#include "shell/menu_commands.h"
#include "shell/qt/terminal_view.h"
#include "shell/scroll_view.h"

namespace zem::qt_test {
namespace {

// Drives the terminal window through its history and selection, and checks the result in the
// program's own state, the drawn pixels, the status line and the clipboard. Host output goes
// straight into host_input, while keys, mouse and wheel go to the view as Qt events and menu
// commands are posted to the window's queue. The helpers that finish an action then run the loop,
// so its paints and messages are done before a check; mouse and double_click leave that to their
// caller. What the terminal sends back collects in mem_line.from_terminal, which the tests empty
// before the input they measure.
class ScrollbackTest : public MenuDialogTest {
protected:
    void SetUp() override
    {
        MenuDialogTest::SetUp();
        ASSERT_EQ(com_open(terminal_window.client), 1);
        view_ = frame_->view();
        settle();
    }

    // Three poll periods, so that work left to the poll or the queue is done before the next
    // check.
    static void settle() { run_loop_for(3 * kPollMs); }
    void host_sends(std::string_view bytes)
    {
        host_input(terminal_window.client, reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
        settle();
    }
    // Lines "line 0" to "line <n-1>" from the top of a clear screen.
    void host_sends_lines(int first, int n)
    {
        // The line break comes before each line, so the cursor stays at the end of the last one
        // and nothing scrolls early. From the top of an empty screen this leaves row 0 blank.
        std::string text;
        for (int i = first; i < first + n; ++i)
            text += "\r\nline " + std::to_string(i);
        host_sends(text);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view_, key, mods);
        settle();
    }
    QPoint centre(int row, int col) const { return view_->cell_rect(row, col).center(); }
    // As in Qt, button is the one that changed and held is the state after the event: a left press
    // has both, a move has only held, a release only button.
    void mouse(QEvent::Type type, int row, int col, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF at = centre(row, col);
        QMouseEvent event(type, at, view_->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(view_, &event);
    }
    void drag(int row0, int col0, int row1, int col1, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, row0, col0, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, row1, col1, Qt::NoButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, row1, col1, Qt::LeftButton, Qt::NoButton, mods);
        settle();
    }
    void double_click(int row, int col)
    {
        // Qt delivers the second press of a double click as MouseButtonDblClick, not as another
        // press. The loop isn't run here, so a caller can add a third press at once.
        mouse(QEvent::MouseButtonPress, row, col, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, row, col, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, row, col, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, row, col, Qt::LeftButton, Qt::NoButton);
    }
    void wheel(int notches)
    {
        // Qt counts 120 units to a wheel notch; positive notches go back into the history.
        const QPointF at = centre(5, 5);
        QWheelEvent event(at, view_->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_, &event);
        settle();
    }
    QScrollBar* scroll_bar() const { return frame_->findChild<QScrollBar*>(); }
    QImage grab() const { return view_->grab().toImage(); }
    std::string status() const { return frame_->status_label()->text().toStdString(); }
    std::string primary() const
    {
        std::string text;
        return ws_query_primary_text(text) ? text : "(none)";
    }
    void command(int id)
    {
        // The command is only queued here; the loop that settle runs dispatches it.
        ws_post_msg(terminal_window.client, WM_COMMAND, MParam(id), CMDSRC_OTHER);
        settle();
    }

    TerminalView* view_ = nullptr;
};

TEST_F(ScrollbackTest, WheelKeysAndScrollBarMoveThroughTheHistory)
{
    host_sends("\x1b[2J\x1b[Hline 0");
    host_sends_lines(1, 99);  // lines 0-75 kept
    // 100 lines less the 24 rows of the screen leave 76 in the history.
    ASSERT_EQ(history.count, 76);
    const QImage live = grab();

    wheel(2);
    // A notch is three lines, so two give 6 and one notch forward leaves 3.
    EXPECT_EQ(scroll_back(), 6);
    EXPECT_NE(grab(), live);
    EXPECT_NE(status().find("Back 6 of 76"), std::string::npos) << status();
    EXPECT_EQ(scroll_bar()->maximum(), 76);
    // The bar counts from the oldest line, scroll_back from the live screen, so the two add up to
    // the history's length: 76 - 6 = 70.
    EXPECT_EQ(scroll_bar()->value(), 70);
    wheel(-1);
    EXPECT_EQ(scroll_back(), 3);

    press(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(scroll_back(), 3 + kRows);
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    // From 27 the pages go to 51 and 75; the last has one line left to go and stops at 76.
    EXPECT_EQ(scroll_back(), 76);  // no further than the oldest line
    press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(scroll_back(), 76 - kRows);
    EXPECT_EQ(scroll_bar()->value(), kRows);

    scroll_bar()->setValue(0);
    settle();
    EXPECT_EQ(scroll_back(), 76);
    // Erasing the top row changes the live screen but scrolls nothing, so the view must not move.
    host_sends("\x1b[H\x1b[2K");
    EXPECT_EQ(scroll_back(), 76);
    scroll_bar()->setValue(76);
    settle();
    EXPECT_EQ(scroll_back(), 0);
    EXPECT_EQ(status().find("Back"), std::string::npos) << status();
}

TEST_F(ScrollbackTest, OutputKeepsAScrolledViewAndAKeyReturnsToLive)
{
    host_sends_lines(0, 80);
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    const int back = scroll_back();
    // With the blank row, 81 rows were written and 57 are in the history, enough for two full
    // pages.
    ASSERT_EQ(back, 2 * kRows);
    const QImage before = grab();
    host_sends_lines(80, 5);
    // The offset is measured from the live screen, so it has to grow with the history to hold the
    // same lines in view: 48 + 5 = 53.
    EXPECT_EQ(scroll_back(), back + 5);
    EXPECT_EQ(grab(), before);

    // Shift alone goes with a scroll: it leaves the view where it is.
    press(Qt::Key_Shift);
    EXPECT_EQ(scroll_back(), back + 5);
    mem_line.from_terminal.clear();
    press(Qt::Key_A);
    EXPECT_EQ(scroll_back(), 0);
    // The key that ends the scrolling is not swallowed; it also goes to the host.
    EXPECT_EQ(mem_line.from_terminal, "a");
}

TEST_F(ScrollbackTest, EachKindOfSelectionCopiesItsText)
{
    host_sends("\x1b[2J\x1b[Hhello world  \r\nsecond line\r\n  third-row.txt end   ");
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text;
    };
    // Both end cells of a drag belong to the selection, and blanks at the end of a row are
    // dropped: row 0 gives "world" without its two spaces.
    const Case cases[] = {
        {"drag", [this] { drag(0, 6, 1, 5); }, "world\nsecond"},
        {"drag backwards", [this] { drag(1, 5, 0, 6); }, "world\nsecond"},
        {"word", [this] { double_click(2, 5); }, "third-row.txt"},
        {"line", [this] {
             // A third press on the same cell widens the word to its whole line.
             double_click(1, 3);
             mouse(QEvent::MouseButtonPress, 1, 3, Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, 1, 3, Qt::LeftButton, Qt::NoButton);
         }, "second line"},
        {"rectangle", [this] { drag(0, 1, 2, 3, Qt::AltModifier); }, "ell\neco\n th"},
        {"lines to the end", [this] { drag(1, 7, 3, 0); }, "line\n  third-row.txt end\n"},
    };
    for (const Case& c : cases) {
        // Without this a case whose mouse action did nothing could pass on the selection before
        // it.
        selection_clear();
        c.act();
        settle();
        EXPECT_EQ(selection_text(), c.text) << c.name;
        EXPECT_EQ(primary(), c.text) << c.name;
        command(IDM_COPY);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.text) << c.name;
    }
    // A click selects nothing; Copy takes the screen again.
    drag(0, 2, 0, 2);
    EXPECT_FALSE(selection.active);
    command(IDM_COPY);
    // Eleven letters and blanks plus the two trailing spaces: the screen copy keeps what a
    // selection drops.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString().substr(0, 13), "hello world  ");
}

TEST_F(ScrollbackTest, SelectionReachesIntoTheHistoryAndShowsInverse)
{
    host_sends_lines(0, 40);  // a blank line and lines 0-15 kept; "line 16" on the top row
    const QImage unselected = grab();
    wheel(1);
    // The view's top rows are lines 13-15 of the history.
    drag(0, 5, 3, 3);
    EXPECT_EQ(selection_text(), "13\nline 14\nline 15\nline");
    const QImage selected = grab();
    wheel(-1);
    EXPECT_EQ(scroll_back(), 0);
    // Back on the live screen the selected "line" of line 16 shows inverse.
    const QImage live = grab();
    const QPoint in_cell = view_->cell_rect(0, 1).topLeft() + QPoint(1, 1);
    EXPECT_NE(live.pixel(in_cell), unselected.pixel(in_cell));
    EXPECT_NE(selected, unselected);
    command(IDM_COPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "13\nline 14\nline 15\nline");
}

TEST_F(ScrollbackTest, HostWritingOverTheSelectionClearsIt)
{
    struct Case {
        const char* name;
        const char* output;
        bool kept;
    };
    // Escape positions count from 1, the drag's from 0: "[2;3H" is row 1, column 2, inside
    // "second", while column 40 is past its end. Three line feeds on the bottom row push all three
    // lines into the history.
    const Case cases[] = {
        {"elsewhere", "\x1b[10;1Hother", true},
        {"over it", "\x1b[2;3HX", false},
        {"scrolled up into the history", "\x1b[24;1H\n\n\n", true},
        {"the screen erased", "\x1b[2J", false},
        {"beside it on its row", "\x1b[2;40HX", true},
    };
    for (const Case& c : cases) {
        host_sends("\x1b[2J\x1b[Hfirst\r\nsecond\r\nthird");
        drag(1, 0, 1, 5);
        ASSERT_TRUE(selection.active) << c.name;
        host_sends(c.output);
        EXPECT_EQ(selection.active, c.kept) << c.name;
        if (c.kept) {
            // The selection follows its text, so this reads "second" even after the row has moved
            // into the history.
            EXPECT_EQ(selection_text(), "second") << c.name;
        }
    }
}

TEST_F(ScrollbackTest, MiddleClickPastesTheSelection)
{
    host_sends("\x1b[2J\x1b[Hecho me");
    double_click(0, 5);
    settle();
    mem_line.from_terminal.clear();
    mouse(QEvent::MouseButtonPress, 10, 10, Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, 10, 10, Qt::MiddleButton, Qt::NoButton);
    settle();
    // The paste goes to the line as typed text; the cell that was clicked doesn't matter.
    EXPECT_EQ(mem_line.from_terminal, "me");
}

TEST_F(ScrollbackTest, FindShowsEachMatchThroughTheHistory)
{
    host_sends("\x1b[2J\x1b[Hneedle one");
    host_sends_lines(1, 40);
    host_sends("\r\nthe NEEDLE two");
    // 42 lines were written, so the first match has left the screen and can only be found in the
    // history.
    ASSERT_GT(history.count, 10);
    std::vector<std::string> seen;
    std::vector<int> backs;
    choose(IDM_FIND, [&](const ShownDialog& d) {
        d.type(kFindText, "needle");
        for (int id : {kFindPrevious, kFindPrevious, kFindPrevious, kFindNext}) {
            d.click(id);
            d.settle();
            // A match becomes the selection, so its text shows which one was found; the two
            // spellings tell them apart and show that case is ignored.
            seen.push_back(selection_text());
            backs.push_back(scroll_back());
        }
        d.click(2);
    });
    // From the bottom of the view up: the screen's match, then the oldest
    // line's (scrolled into view); no third, so the view stays; then down.
    EXPECT_EQ(seen, (std::vector<std::string>{"NEEDLE", "needle", "needle", "NEEDLE"}));
    EXPECT_EQ(backs[0], 0);
    // The first match is on the oldest line, which is in view only when scrolled back all the way.
    EXPECT_EQ(backs[1], history.count);
    EXPECT_EQ(backs[2], history.count);
    EXPECT_EQ(backs[3], 0);
}

}  // namespace
}  // namespace zem::qt_test
