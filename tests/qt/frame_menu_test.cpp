// The frame: menu 100 in the menu bar, commands to the client, the check mark
// the program sets, and the close button as a question to the program.
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "qt_fixture.h"
#include "resources/resources.h"
#include "shell/qt/frame_window.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/terminal_view.h"

namespace zem::qt_test {
namespace {

// Drives the frame window through its Qt objects and looks at what reaches the program's message
// queue, and the other way round. The fixture creates a client window, finds the frame around it
// and empties the queue, so that each test starts with no messages waiting. Menu choices and the
// close button must come out as messages to the client, while check marks, title and status text
// are set by ws_ calls on the frame's handle and read back from the widgets.
class FrameMenuTest : public QtWsTest {
protected:
    void SetUp() override
    {
        QtWsTest::SetUp();
        client_ = create_window(recording_proc);
        frame_ = frame_window(ws_frame_of(client_));
        ASSERT_NE(frame_, nullptr);
        // Creating the window may post messages of its own; left in the queue, they would upset
        // the tests that compare its whole content.
        take_queue();
    }

    Hwnd client_ = kNoWindow;
    FrameWindow* frame_ = nullptr;
};

// Flattens both the menu bar and the resource table into one list of lines, in order: a submenu's
// title as it is, its items indented by two spaces, a separator as "-". A moved, missing or extra
// entry makes the lists differ.
TEST_F(FrameMenuTest, MenuBarHoldsMenu100)
{
    const QList<QAction*> bar = frame_->menuBar()->actions();
    QStringList shown;
    for (QAction* submenu : bar) {
        shown << submenu->text();
        for (QAction* item : submenu->menu()->actions())
            shown << (item->isSeparator() ? QStringLiteral("-") : QStringLiteral("  ") + item->text());
    }
    QStringList expected;
    for (const MenuEntry& e : menu_entries(kMainResource)) {
        // The table marks the mnemonic letter with '~' and Qt with '&', so "E~xit" becomes
        // "E&xit".
        QString text = QString::fromUtf8(e.text).replace(QLatin1Char('~'), QLatin1Char('&'));
        if (e.kind == MenuKind::submenu)
            expected << text;
        else
            expected << (e.kind == MenuKind::separator ? QStringLiteral("-") : QStringLiteral("  ") + text);
    }
    EXPECT_EQ(shown, expected);
    // The comparison above would also pass with two empty lists; this pins one item by its id and
    // text.
    ASSERT_NE(frame_->menu_action(1050), nullptr);
    EXPECT_EQ(frame_->menu_action(1050)->text(), QStringLiteral("E&xit"));
}

TEST_F(FrameMenuTest, EveryItemPostsItsCommandToTheClient)
{
    std::vector<int> expected;
    for (const MenuEntry& e : menu_entries(kMainResource)) {
        if (e.kind != MenuKind::item)
            continue;
        expected.push_back(e.id);
        frame_->menu_action(e.id)->trigger();
    }
    // The queue is read once after all the triggers, so the order of the commands is checked along
    // with their ids.
    std::vector<int> posted;
    for (const QueuedMessage& m : take_queue()) {
        EXPECT_EQ(m.window, client_);
        EXPECT_EQ(m.msg, WM_COMMAND);
        EXPECT_EQ(m.mp2, CMDSRC_MENU);
        posted.push_back(short1(m.mp1));
    }
    EXPECT_EQ(posted, expected);
}

TEST_F(FrameMenuTest, CheckMarkFollowsTheProgram)
{
    QAction* log = frame_->menu_action(1040);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->isChecked());
    ws_set_menu_check(ws_frame_of(client_), 1040, true);
    EXPECT_TRUE(log->isChecked());
    log->trigger();  // the user's choice is only a command; the mark stays
    // Qt flips a checkable action when it is triggered, so the mark holds only if that flip does
    // not stand.
    EXPECT_TRUE(log->isChecked());
    ws_set_menu_check(ws_frame_of(client_), 1040, false);
    EXPECT_FALSE(log->isChecked());
}

// The refused close leaves the window visible, and a single WM_CLOSE is all that the client gets.
TEST_F(FrameMenuTest, CloseButtonAsksTheClient)
{
    frame_->close();
    EXPECT_TRUE(frame_->isVisible());
    const std::vector<QueuedMessage> queue = take_queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].window, client_);
    EXPECT_EQ(queue[0].msg, WM_CLOSE);
}

TEST_F(FrameMenuTest, TitleAndIcon)
{
    ws_set_window_text(ws_frame_of(client_), "ZEM - host");
    EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ZEM - host"));
    EXPECT_FALSE(frame_->windowIcon().isNull());
}

// The status line sits under the terminal, which keeps its size as the line
// comes and goes; its text is shown as written, never as markup.
TEST_F(FrameMenuTest, StatusLineShowsTheTextAndHidesWhenItIsEmpty)
{
    // Lets pending layout finish first, since the view's size taken below is the measure for both
    // later comparisons.
    run_loop_for(50);
    EXPECT_FALSE(frame_->statusBar()->isVisible());
    const QSize view = frame_->view()->size();
    const char* text = "COM1 exec:echo <b>x</b> \u2502 115200 8N1 \u2502 DCD \u25CF";
    ws_set_status_text(ws_frame_of(client_), text);
    run_loop_for(50);
    EXPECT_TRUE(frame_->statusBar()->isVisible());
    EXPECT_EQ(frame_->status_label()->text(), QString::fromUtf8(text));
    // The label's text() returns the string with its tags in any format; only the format tells
    // that "<b>" is not read as markup.
    EXPECT_EQ(frame_->status_label()->textFormat(), Qt::PlainText);
    EXPECT_GT(frame_->statusBar()->geometry().top(), frame_->view()->geometry().bottom());
    EXPECT_EQ(frame_->view()->size(), view);

    ws_set_status_text(ws_frame_of(client_), "");
    run_loop_for(50);
    EXPECT_FALSE(frame_->statusBar()->isVisible());
    EXPECT_EQ(frame_->view()->size(), view);
}

}  // namespace
}  // namespace zem::qt_test
