// The pauses of the window thread keep the window alive: a key typed during
// one is handled before it ends, and its stop cuts it short. On the real
// clock, as a user meets them.
#include <chrono>
#include <functional>
#include <string>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "dialer/dial_wait.h"
#include "dialer/dialer_flags.h"
#include "dialer/hangup.h"
#include "shell/key_map.h"
#include "shell/terminal_window.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

std::function<void()> stop_action;

// Presses the case's stop a moment after the pause has begun.
MResult stopper_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    ws_stop_timer(window, 1);
    stop_action();
    return 0;
}

class WindowPauseTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        ASSERT_EQ(com_open(client_), 1);
    }
    void post_key(KeyName name, std::uint8_t ch = 0) { post_named_key(client_, name, ch); }
    Hwnd client_ = kNoWindow;
};

TEST_F(WindowPauseTest, KeysAreHandledDuringEachPauseAndItsStopEndsIt)
{
    struct Case {
        const char* name;
        std::function<void()> pause;
        std::function<void()> stop;
        int most_ms;
    } cases[] = {
        {"software hang-up, Escape", [] { hangup_software(); }, [this] { post_key(KeyName::esc); }, 1000},
        {"dial pause, Cancel", [] { dial_pause(40); }, [] { dialer.dial_abort = true; }, 1000},
        {"Send Break, Escape", [] { com_send_break(); }, [this] { post_key(KeyName::esc); }, 1000},
        // DTR is held down its whole second all the same.
        {"hardware hang-up", [this] { hangup_hardware(client_); }, [] {}, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mem_line.from_terminal.clear();
        dialer.dial_abort = false;
        stop_action = c.stop;
        const Hwnd stopper = create_test_window(stopper_proc);
        ws_start_timer(stopper, 1, 150);
        post_key(KeyName::character, 'k');
        const auto start = std::chrono::steady_clock::now();
        c.pause();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(mem_line.from_terminal, "k") << "the key typed during the pause";
        EXPECT_LT(took, std::chrono::milliseconds(c.most_ms));
        EXPECT_FALSE(mem_line.break_on);
        ws_destroy_window(ws_frame_of(stopper));
    }
}

// A quit queued (the window closing, a stop signal) ends the waits at once
// instead of having them find it again and again.
TEST_F(WindowPauseTest, QueuedQuitStopsPumpsWaitsAndWrites)
{
    clock_state.simulated = false;
    ws_post_msg(kNoWindow, WM_QUIT);
    EXPECT_FALSE(pump_messages());
    EXPECT_TRUE(ws_quit_pending()) << "left for the main loop";

    mem_line.tx_waiting = mem_line.tx_size;  // no room for a while
    const auto start = std::chrono::steady_clock::now();
    com_put_string("xy");
    EXPECT_FALSE(ws_pause(5000, nullptr, false));
    bool stop = false;
    std::uint8_t buffer[16];
    EXPECT_EQ(com_read_wait(buffer, int(sizeof buffer), clock_ms() + 5000, stop, 20), kComStopped);
    EXPECT_TRUE(stop) << "the reader's Cancel is pressed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(mem_line.from_terminal, "");
    QueuedMessage m;
    EXPECT_FALSE(ws_get_msg(m));
}

}  // namespace
}  // namespace zem::test
