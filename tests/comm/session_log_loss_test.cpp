// A log that can no longer be written, as the user meets it in the terminal
// window: one box, the log off on the status line and in the menu, and the
// host's data still shown.
#include <chrono>
#include <string>
#include <thread>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/session_log.h"
#include "shell/menu_commands.h"
#include "shell/status_line.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

class LogLossTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        ASSERT_EQ(com_open(client_), 1);
    }

    void tick() { ws_send_msg(client_, WM_TIMER, kPollTimer); }

    void host_sends(const std::string& text)
    {
        mem_line.to_terminal.insert(mem_line.to_terminal.end(), text.begin(), text.end());
        tick();
    }

    bool log_checked() const { return ws_query_menu_check(terminal_window.frame, IDM_LOG_FILE); }

    Hwnd client_ = kNoWindow;
};

TEST_F(LogLossTest, FullDiskEndsTheLogWithOneBox)
{
    session_log.file_name = "/dev/full";
    headless_ws.box_responder = [](const ShownBox& box) {
        return (box.style & kMbButtonMask) == MB_YESNO ? MBID_NO : MBID_OK;
    };
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_LOG_FILE), CMDSRC_MENU);
    ASSERT_TRUE(session_log.log_on);
    ASSERT_TRUE(log_checked());
    headless_ws.boxes.clear();  // the question about the existing "file"

    for (int i = 0; i < 5; ++i)
        host_sends("line " + std::to_string(i) + "\r\n");
    // The writer meets the full disk in its own time; a tick after that tells.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (headless_ws.boxes.empty() && std::chrono::steady_clock::now() < give_up) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host_sends("line 5\r\n");
    tick();

    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    const ShownBox& box = headless_ws.boxes[0];
    EXPECT_EQ(box.text, "Error Writing Log File!");
    EXPECT_EQ(box.title, "ZEM");
    EXPECT_EQ(box.style, MB_OK | MB_WARNING);
    EXPECT_EQ(box.owner, client_);
    EXPECT_FALSE(session_log.log_on);
    EXPECT_FALSE(log_checked());
    EXPECT_NE(status_line_text(clock_ms()).find("Log off"), std::string::npos);
    EXPECT_EQ(row_trimmed(5), "line 5");
}

}  // namespace
}  // namespace zem::test
