// A printer that stops taking bytes, fails or goes away, as the user meets
// it in the terminal window: the window goes on answering, the loss is
// reported once, and the printer mode ends with it.
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>

#include "comm/child_process.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "emulator/printer_modes.h"
#include "emulator/terminal_state.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

class PrinterLossTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        ASSERT_EQ(com_open(client_), 1);
    }

    void tick() { ws_send_msg(client_, WM_TIMER, kPollTimer); }

    void key(char c)
    {
        KeyEvent k{KC_CHAR, 1, 0, std::uint16_t(c), 0};
        ws_send_msg(client_, WM_CHAR, key_mp1(k), key_mp2(k));
    }

    // The real clock so far becomes the simulated one from here on.
    static void simulate_clock()
    {
        clock_state.simulated_now = clock_ms();
        clock_state.simulated = true;
    }

    void expect_one_loss_box()
    {
        ASSERT_EQ(headless_ws.boxes.size(), 1u);
        const ShownBox& box = headless_ws.boxes[0];
        EXPECT_EQ(box.text, "Unable to Open Printer Port 'PRN'");
        EXPECT_EQ(box.title, "ZEM");
        EXPECT_EQ(box.style, MB_OK | MB_CRITICAL);
        EXPECT_EQ(box.owner, client_);
        EXPECT_EQ(printer.printer_handle, -1);
        EXPECT_FALSE(term.printer_controller);
        EXPECT_FALSE(term.auto_print);
    }

    Hwnd client_ = kNoWindow;
};

const std::string kBlock(1024, 'x');

TEST_F(PrinterLossTest, PrinterThatNeverReadsHoldsNothingUpAndEndsAfterTenSeconds)
{
    printer.map.prn = "|sleep 30";
    feed("\x1b[5i");
    ASSERT_TRUE(term.printer_controller);

    // More than the pipe holds: a blocking write would hang here.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        feed(kBlock);
    key('a');
    tick();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(mem_line.from_terminal, "a");
    EXPECT_FALSE(printer.pending.empty());
    EXPECT_EQ(row_trimmed(0), "");
    EXPECT_TRUE(headless_ws.boxes.empty());

    simulate_clock();
    clock_state.simulated_now += kPrinterStallMs - 100;
    tick();
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_TRUE(term.printer_controller);
    clock_state.simulated_now += 100;
    tick();
    tick();
    expect_one_loss_box();

    // Host data is shown again, and the abandoned command is gone.
    feed("ok");
    EXPECT_EQ(row_trimmed(0), "ok");
    EXPECT_TRUE(wait_for_children());
}

struct LossCase {
    const char* name;
    const char* spec;
    bool auto_print;
    std::function<void()> lose;
};

// A command that has ended: the next byte meets a closed pipe.
void print_after_the_command_ended()
{
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, id_t(printer.printer_child), &info, WEXITED | WNOWAIT), 0);
    feed("abc\n");
}

// A command that stops reading is a printer gone, even if nothing follows.
void command_ends_after_printing()
{
    feed("abc");
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, id_t(printer.printer_child), &info, WEXITED | WNOWAIT), 0);
}

void fill_the_buffer()
{
    for (std::size_t fed = 0; printer.printer_handle != -1 && fed < 4 * kPrinterBufferLimit; fed += kBlock.size())
        feed(kBlock);
}

void turn_off_with_bytes_waiting()
{
    for (int i = 0; i < 100; ++i)
        feed(kBlock);
    if (term.auto_print)
        auto_print_off();
    else
        feed("\x1b[4i");
}

TEST_F(PrinterLossTest, LostPrinterIsReportedOnceAndItsModeEnds)
{
    const LossCase cases[] = {
        {"write error", "|true", false, print_after_the_command_ended},
        {"write error in auto print", "|true", true, print_after_the_command_ended},
        {"reader gone", "|head -c 1 >/dev/null", false, command_ends_after_printing},
        {"buffer full", "|sleep 30", false, fill_the_buffer},
        {"closed before it took everything", "|sleep 30", false, turn_off_with_bytes_waiting},
        {"closed in auto print", "|sleep 30", true, turn_off_with_bytes_waiting},
    };
    simulate_clock();
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless_ws.boxes.clear();
        printer.map.prn = c.spec;
        if (c.auto_print)
            auto_print_on();
        else
            feed("\x1b[5i");
        ASSERT_NE(printer.printer_handle, -1);
        c.lose();
        tick();
        tick();
        expect_one_loss_box();
        EXPECT_TRUE(wait_for_children());
    }
}

}  // namespace
}  // namespace zem::test
