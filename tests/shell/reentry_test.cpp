// What runs while a box, a dialog or a transmit wait has the loop: the
// terminal window's poll stays out, host input never runs inside itself, a
// lost line is closed before its one box, and menu commands are refused.
#include <cerrno>
#include <functional>
#include <string>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "emulator/local_echo.h"
#include "emulator/terminal_state.h"
#include "resources/resources.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// What goes on while the terminal waits for room to reply: the host talks
// on, or the user types, on the second tick; room comes on the fourth.
struct Meanwhile {
    int ticks = 0;
    std::function<void()> second_tick;
};
Meanwhile meanwhile;

MResult meanwhile_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    ++meanwhile.ticks;
    if (meanwhile.ticks == 2)
        meanwhile.second_tick();
    if (meanwhile.ticks == 4) {
        mem_line.tx_waiting = 0;
        ws_stop_timer(window, 7);
    }
    return 0;
}

class ReentryTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        meanwhile = {};
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
    }

    void host_sends(std::string_view bytes) { mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end()); }

    // The program's main loop, for a while of simulated time.
    void run_main_loop(std::uint32_t ms)
    {
        const std::uint32_t end = clock_ms() + ms;
        while (!deadline_passed(clock_ms(), end)) {
            QueuedMessage m;
            if (!ws_peek_msg(m, kNoWindow, true)) {
                ws_wait(-1, WaitFor::input, end);
                continue;
            }
            if (m.msg == WM_QUIT)
                return;
            ws_dispatch_msg(m);
        }
    }

    // The host asks for a report and sends ABC, with the transmit queue full
    // until the fourth tick.
    void reply_waits_for_room()
    {
        mem_line.tx_waiting = mem_line.tx_size;
        const Hwnd meanwhile_window = create_test_window(meanwhile_proc);
        ws_start_timer(meanwhile_window, 7, 50);
        host_sends("\x1b[cABC");
        run_main_loop(2000);
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(ReentryTest, LineLostUnderItsBoxGivesOneBoxAndAClosedPort)
{
    ASSERT_EQ(com_open(client_), 1);
    // The user takes a second to read the box; the poll ticks on meanwhile.
    headless_ws.respond_after = {0, 1000};
    int open_when_shown = -1;
    headless_ws.box_responder = [&](const ShownBox&) {
        open_when_shown = com.open_port;
        return MBID_OK;
    };
    mem_line.faults.rx_queue = EIO;
    run_main_loop(3000);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "Error 5 on 'Get In Queue Count'");
    EXPECT_EQ(open_when_shown, 0);
    EXPECT_EQ(com.open_port, 0);
    EXPECT_FALSE(mem_line.open);
}

TEST_F(ReentryTest, ReplyWaitingForRoomLetsNoSecondReadIntoTheBlock)
{
    ASSERT_EQ(com_open(client_), 1);
    meanwhile.second_tick = [this] { host_sends("HELLO"); };
    reply_waits_for_room();
    EXPECT_EQ(meanwhile.ticks, 4);
    EXPECT_EQ(row_trimmed(0), "ABCHELLO");
    EXPECT_EQ(mem_line.from_terminal.substr(0, 3), "\x1b[?");
}

TEST_F(ReentryTest, EchoOfAKeyTypedInsideHostInputWaitsUntilHostInputIsDone)
{
    ASSERT_EQ(com_open(client_), 1);
    settings.echo = true;
    meanwhile.second_tick = [this] {
        const KeyEvent key{KC_CHAR, 1, 0, 'k', 0};
        ws_post_msg(client_, WM_CHAR, key_mp1(key), key_mp2(key));
    };
    reply_waits_for_room();
    EXPECT_EQ(meanwhile.ticks, 4);
    // Sent inside the wait, but shown only after the host's text: run there,
    // the echo would have come first, in the middle of host input.
    EXPECT_EQ(mem_line.from_terminal.substr(0, 4), "k\x1b[?");
    EXPECT_EQ(row_trimmed(0), "ABCk");
    EXPECT_TRUE(local_echo.pending.empty());
}

TEST_F(ReentryTest, RefusedSpeedWhileTheLineGoesAwayIsNoCrash)
{
    mem_line.faults.set_baud = EINVAL;
    mem_line.faults.write = EIO;
    // A key typed while the speed box is up meets a line that has gone.
    headless_ws.respond_after = {0, 200};
    KeyEvent key{KC_CHAR, 1, 0, 'x', 0};
    ws_post_msg(client_, WM_CHAR, key_mp1(key), key_mp2(key));
    EXPECT_EQ(com_open(client_), 0);
    EXPECT_EQ(com.open_port, 0);
    ASSERT_EQ(headless_ws.boxes.size(), 2u);
    EXPECT_EQ(headless_ws.boxes[0].text, "Error 22 on 'Set Baud Rate'");
    EXPECT_EQ(headless_ws.boxes[1].text, "Error 5 on Write to Com Port");
}

TEST_F(ReentryTest, MenuCommandWhileABoxIsUpIsRefused)
{
    headless_ws.respond_after = {5, 0};
    ws_post_msg(client_, WM_COMMAND, MParam(IDM_ABOUT), CMDSRC_MENU);
    ws_message_box(client_, "Wait", "ZEM", MB_OK | MB_INFORMATION);
    EXPECT_TRUE(headless_ws.dialogs_opened.empty());
    ASSERT_EQ(headless_ws.beeps.size(), 1u);
    EXPECT_EQ(headless_ws.beeps[0], Alarm::note);
}

TEST_F(ReentryTest, DelayedAnswerSeesTheLoopRunWhileTheBoxIsUp)
{
    // A box answered after ten passes, with the poll timer ticking: at the
    // top the host's text shows behind the box; under a reader of the line
    // it waits in the intake for the reader to end.
    ASSERT_EQ(com_open(client_), 1);
    host_sends("typed");
    headless_ws.respond_after = {10, 0};
    const std::uint32_t start = clock_ms();
    EXPECT_EQ(ws_message_box(client_, "OK to Break Connection?", "ZEM", MB_YESNO | MB_ICONQUESTION), MBID_NO);
    EXPECT_GE(clock_ms() - start, 4 * kPollMs);
    EXPECT_EQ(row_trimmed(0), "typed");

    host_sends(" more");
    {
        const LineReader reader;
        EXPECT_EQ(ws_message_box(client_, "OK to Break Connection?", "ZEM", MB_YESNO | MB_ICONQUESTION), MBID_NO);
    }
    EXPECT_EQ(row_trimmed(0), "typed");
    EXPECT_EQ(unread_input(), " more");
}

TEST_F(ReentryTest, EveryMenuItemHasItsCommand)
{
    enable_menu_commands(terminal_window.frame);
    for (const MenuEntry& entry : menu_entries(kMainResource)) {
        if (entry.kind == MenuKind::item) {
            EXPECT_TRUE(ws_query_menu_enabled(terminal_window.frame, entry.id)) << entry.text;
        }
    }
}

}  // namespace
}  // namespace zem::test
