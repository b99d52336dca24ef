// Message boxes, the clipboard and the wait of the Qt backend.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "qt_fixture.h"

namespace zem::qt_test {
namespace {

// Checks the window system's services against Qt itself: message boxes are answered through the
// real QMessageBox, clipboard text is compared with QClipboard, and waits run on pipes that stand
// in for the line. Each test gets a fresh client window, which owns the boxes and the timer.
class ServicesTest : public QtWsTest {
protected:
    void SetUp() override
    {
        QtWsTest::SetUp();
        client_ = create_window(recording_proc);
    }

    // The box as the user sees it once it is up.
    int box(unsigned style, std::function<void(QMessageBox&)> user)
    {
        // ws_message_box returns only once the box is answered, so the user's part is queued first
        // and runs from the box's own event loop.
        QTimer::singleShot(0, [user] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            user(*shown);
        });
        return ws_message_box(client_, "OK to Break Connection?", "ZEM", style);
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(ServicesTest, MessageBoxesAnswerAsClicked)
{
    EXPECT_EQ(box(MB_YESNO | MB_ICONQUESTION,
                  [](QMessageBox& b) {
                      EXPECT_EQ(b.icon(), QMessageBox::Question);
                      EXPECT_EQ(b.text(), QStringLiteral("OK to Break Connection?"));
                      EXPECT_EQ(b.windowTitle(), QStringLiteral("ZEM"));
                      b.button(QMessageBox::Yes)->click();
                  }),
              MBID_YES);
    EXPECT_EQ(box(MB_YESNO | MB_ICONQUESTION, [](QMessageBox& b) { b.button(QMessageBox::No)->click(); }), MBID_NO);
    // Closing a Yes/No box without a choice counts as No; a box with only OK answers OK.
    EXPECT_EQ(box(MB_YESNO | MB_ICONQUESTION, [](QMessageBox& b) { b.close(); }), MBID_NO);
    EXPECT_EQ(box(MB_OK | MB_WARNING,
                  [](QMessageBox& b) {
                      EXPECT_EQ(b.icon(), QMessageBox::Warning);
                      EXPECT_EQ(b.button(QMessageBox::Yes), nullptr);
                      b.button(QMessageBox::Ok)->click();
                  }),
              MBID_OK);
    EXPECT_EQ(box(MB_OK | MB_CRITICAL,
                  [](QMessageBox& b) {
                      EXPECT_EQ(b.icon(), QMessageBox::Critical);
                      b.close();
                  }),
              MBID_OK);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ServicesTest, ClipboardTextIsUtf8BothWays)
{
    ASSERT_TRUE(ws_open_clipbrd());
    ASSERT_TRUE(ws_empty_clipbrd());
    ws_set_clipbrd_text("╔═╗ étΘ\r\n☺");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("╔═╗ étΘ\r\n☺"));
    // Now the other way: Qt sets the text and the query must return the same UTF-8 bytes, with the
    // CR LF unchanged.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("╚€x\r\n"));
    std::string text;
    ASSERT_TRUE(ws_query_clipbrd_text(text));
    EXPECT_EQ(text, "╚€x\r\n");
    ws_close_clipbrd();
}

TEST_F(ServicesTest, WaitReturnsWhenTheLineIsReady)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Nothing has been written yet, so the wait runs to its deadline and returns false.
    EXPECT_FALSE(ws_wait(fds[0], WaitFor::input, clock_ms() + 30));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_TRUE(ws_wait(fds[0], WaitFor::input, clock_ms() + 10000));
    // The pipe holds one byte and has room for more, so its write end is ready.
    EXPECT_TRUE(ws_wait(fds[1], WaitFor::output, clock_ms() + 10000));
    close(fds[0]);
    close(fds[1]);
}

// An idle window wakes for its timer and for nothing else.
TEST_F(ServicesTest, IdleWaitsDoNotSpin)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ws_start_timer(client_, 1, 50);
    const std::uint32_t end = clock_ms() + 500;
    int passes = 0;
    while (!deadline_passed(clock_ms(), end)) {
        QueuedMessage m;
        // The queue is emptied before each wait, so the timer's messages don't pile up.
        while (ws_peek_msg(m, kNoWindow, true))
            ws_dispatch_msg(m);
        // Nothing is ever written to this pipe, so only the timer or the deadline should end the
        // wait.
        ws_wait(fds[0], WaitFor::input, end);
        ++passes;
    }
    // A 50 ms timer ticks about 10 times in 500 ms; 60 leaves room for stray wakes, while a loop
    // that spins would go far beyond it.
    EXPECT_LT(passes, 60);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace zem::qt_test
