// The terminal window's own keys as the user presses them on the view:
// Scroll Lock's hold, and the clipboard's keys.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>
#include <string_view>

#include "comm/device_mem.h"
#include "config/settings.h"
#include "dialog_user.h"
#include "emulator/vio.h"
#include "shell/qt/terminal_view.h"

namespace zem::qt_test {
namespace {

class TerminalKeysTest : public MenuDialogTest {
protected:
    void SetUp() override
    {
        MenuDialogTest::SetUp();
        ASSERT_EQ(com_open(terminal_window.client), 1);
        settle();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(frame_->view(), key, mods);
        settle();
    }
    // The window's loop for long enough to poll the line and paint.
    static void settle() { run_loop_for(3 * kPollMs); }
    void host_sends(std::string_view bytes) { mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end()); }
    std::string row(int r) const
    {
        std::string text(kNarrowCols, ' ');
        vio_read_char_str(reinterpret_cast<std::uint8_t*>(text.data()), kNarrowCols, r, 0);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::string status() const { return frame_->status_label()->text().toStdString(); }
};

TEST_F(TerminalKeysTest, ScrollLockHoldsHostOutputUntilPressedAgain)
{
    press(Qt::Key_ScrollLock);
    host_sends("held back");
    settle();
    EXPECT_EQ(row(0), "");
    EXPECT_NE(status().find("Hold"), std::string::npos) << status();

    // A box that opens meanwhile runs the loop: still held, still said.
    std::string under_box;
    QTimer::singleShot(0, [&] {
        run_loop_for(2 * kStatusMs);
        under_box = status() + " / " + row(0);
        QApplication::activeModalWidget()->close();
    });
    ws_message_box(terminal_window.client, "Note", "ZEM", MB_OK | MB_WARNING);
    EXPECT_NE(under_box.find("Hold"), std::string::npos) << under_box;
    EXPECT_EQ(under_box.substr(under_box.size() - 3), " / ") << under_box;

    press(Qt::Key_ScrollLock);
    EXPECT_EQ(row(0), "held back");
    EXPECT_EQ(status().find("Hold"), std::string::npos) << status();
    EXPECT_EQ(mem_line.from_terminal, "");
}

TEST_F(TerminalKeysTest, CtrlShiftCCopiesCtrlShiftVAndShiftInsertPaste)
{
    host_sends("on screen");
    settle();
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().left(10), QStringLiteral("on screen "));
    EXPECT_EQ(mem_line.from_terminal, "");  // no ^C

    // In the host's character set: DEC on an 8-bit VT220 line has é, not €.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00e9\u20acx\r\n"));
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(mem_line.from_terminal, "\xe9x\r\n");
    EXPECT_NE(status().find("Paste left out 1 character the host's character set lacks"), std::string::npos)
        << status();

    settings.charset = kCharsetIbm;
    mem_line.from_terminal.clear();
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(mem_line.from_terminal, "\x82x\r\n");
}

}  // namespace
}  // namespace zem::qt_test
