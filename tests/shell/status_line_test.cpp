// The status line under the terminal, as the poll keeps it, on the headless
// backend: what it says of the line, how soon it follows, and when it hides.
#include <initializer_list>
#include <string>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "shell/menu_commands.h"
#include "shell/status_line.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

std::string line_of(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts)
        text += (text.empty() ? "" : " \u2502 ") + std::string(part);
    return text;
}

class StatusLineTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
    }

    // One poll after the clock has moved on.
    const std::string& after(std::uint32_t ms)
    {
        clock_state.simulated_now += ms;
        ws_send_msg(client_, WM_TIMER, kPollTimer);
        return headless_ws.frames.at(0).status_text;
    }
    void command(int id) { ws_send_msg(client_, WM_COMMAND, MParam(id), CMDSRC_MENU); }

    Hwnd client_ = kNoWindow;
};

TEST_F(StatusLineTest, ShowsThePortTheLineTheLampsTheTimeOnlineAndTheLog)
{
    EXPECT_EQ(after(0), line_of({"No port open", "2400 8N1", "DCD \u25CB  DSR \u25CB  CTS \u25CB", "Offline", "Log off"}));

    settings.baud = 115200;
    settings.bits = 7;
    settings.parity = 2;
    settings.stop = 2;
    mem_line.clear_to_send = false;
    ASSERT_EQ(com_open(client_), 1);
    EXPECT_EQ(after(0), line_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CB", "Online 0:00:00",
                                 "Log off"}));
    // The lines are read about once a second, the clock shown as it goes.
    mem_line.clear_to_send = true;
    EXPECT_EQ(after(500), line_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CB", "Online 0:00:00",
                                   "Log off"}));
    EXPECT_EQ(after(500), line_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CF", "Online 0:00:01",
                                   "Log off"}));
    EXPECT_EQ(after(3723000), line_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CF",
                                       "Online 1:02:04", "Log off"}));

    mem_line.carrier = false;
    mem_line.data_set_ready = false;
    command(IDM_LOG_FILE);
    EXPECT_EQ(after(1000), line_of({"COM1 mem:", "115200 7E2", "DCD \u25CB  DSR \u25CB  CTS \u25CF", "Offline",
                                    "Log on"}));
    // A new call counts from its own start.
    mem_line.carrier = true;
    EXPECT_EQ(after(1000), line_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CB  CTS \u25CF", "Online 0:00:00",
                                    "Log on"}));
    com_close();
    EXPECT_EQ(after(0), line_of({"No port open", "115200 7E2", "DCD \u25CB  DSR \u25CB  CTS \u25CB", "Offline",
                                 "Log on"}));
}

TEST_F(StatusLineTest, LineWithoutModemLinesShowsNoLampsAndCountsAsOnline)
{
    ASSERT_EQ(com_open(client_), 1);
    mem_line.faults.modem_input = ENOTTY;
    EXPECT_EQ(after(0), line_of({"COM1 mem:", "2400 8N1", "DCD \u2013  DSR \u2013  CTS \u2013", "Online 0:00:00",
                                 "Log off"}));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(StatusLineTest, StatuslineOffHidesItAndOnShowsItAgain)
{
    const std::string shown = after(0);
    EXPECT_FALSE(shown.empty());
    std::string off = "statusline=off\r\n";
    config_read(fmemopen(off.data(), off.size(), "r"));
    EXPECT_EQ(after(50), "");
    std::string on = "statusline=on\r\n";
    config_read(fmemopen(on.data(), on.size(), "r"));
    EXPECT_EQ(after(50), shown);
}

// A command's pseudo-terminal holds no break: the user is told so for a
// while instead of a break that never reaches the command. Its long spec is
// cut to keep the line short.
TEST_F(StatusLineTest, BreakOnACommandsLineIsNotSupportedAndSaysSo)
{
    com.device_specs[0] = "exec:sleep 100 # and a long comment after it";
    ASSERT_EQ(com_open(client_), 1);
    const std::string before = after(0);
    EXPECT_EQ(before, line_of({"COM1 exec:sleep 100 # and a long com\u2026", "2400 8N1",
                               "DCD \u25CF  DSR \u25CF  CTS \u25CF", "Online 0:00:00", "Log off"}));
    const std::uint32_t sent_at = clock_ms();
    command(IDM_SEND_BREAK);
    EXPECT_EQ(clock_ms(), sent_at);
    EXPECT_EQ(after(0), before + " \u2502 Break not supported on this line");
    EXPECT_EQ(after(kNoticeMs), line_of({"COM1 exec:sleep 100 # and a long com\u2026", "2400 8N1",
                                         "DCD \u25CF  DSR \u25CF  CTS \u25CF", "Online 0:00:05", "Log off"}));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

}  // namespace
}  // namespace zem::test
