// Send Text File on a real pseudo-terminal, the test playing the host on
// its master: the file's lines with the session's Enter, the delays on the
// real clock, the wait for each line's echo and the echo on the screen, the
// user's stop, and the dialog's fields kept in the configuration.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "emulator/terminal_state.h"
#include "shell/menu_commands.h"
#include "shell/ws_headless.h"
#include "support/pty_pair.h"
#include "transfer/text_send.h"
#include "transfer/transfer_dialog_fixture.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"

namespace zem::test {
namespace {

class TextSendTest : public TransferDialogTest {
protected:
    void SetUp() override
    {
        TransferDialogTest::SetUp();
        com_close();
        clock_state.simulated = false;
        ASSERT_TRUE(pty_.open());
        com.device_specs[0] = pty_.path;
        ASSERT_EQ(com_open(client_), 1);
    }
    void TearDown() override
    {
        TransferDialogTest::TearDown();
        pty_.close_both();
    }

    // Chooses Send Text File, names the file, lets `user` set the rest of
    // the dialog, presses Start and then does `then` while it runs. The
    // protocol's result.
    int send(const std::string& name, const std::function<void(Hwnd)>& user = nullptr,
             const std::function<void(Hwnd)>& then = nullptr)
    {
        choose(IDM_SEND_TEXT, [&](HeadlessDialog& d) {
            headless_type(d.window, kFieldFileName, name);
            if (user)
                user(d.window);
            headless_click(d.window, DID_OK);
            if (then)
                then(d.window);
        });
        return transfer_dialogs.transfer_result;
    }

    std::string host_got() const { return pty_.far_end_got(); }

    PtyPair pty_;
};

// Each line end of the file (LF or CR LF) is one Enter as the session maps
// it; a last line without its end gets one; every other byte goes as it is.
TEST_F(TextSendTest, LinesArriveWithTheSessionsEnter)
{
    const struct {
        const char* what;
        std::string file;
        std::uint8_t enter;
        bool newline_mode;
        std::string host_gets;
    } cases[] = {
        {"LF ends, Enter CR", "one\ntwo\n", 0x0D, false, "one\rtwo\r"},
        {"CR LF ends, no end at the last", "one\r\ntwo", 0x0D, false, "one\rtwo\r"},
        {"Enter LF, an empty line", "a\n\nb\r\n", 0x0A, false, "a\n\nb\n"},
        {"newline mode", "x\ny", 0x0D, true, "x\r\ny\r\n"},
        {"bytes as they are", std::string("n\0l\x80\xff\x1b[m\rcr\tt\n", 14), 0x0D, false,
         std::string("n\0l\x80\xff\x1b[m\rcr\tt\r", 14)},
        {"empty file", "", 0x0D, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_ws.boxes.clear();
        settings.enter = c.enter;
        term.newline_mode = c.newline_mode;
        make_file("lines.txt", c.file);
        EXPECT_EQ(send("lines.txt"), 1);
        EXPECT_EQ(host_got(), c.host_gets);
        EXPECT_EQ(boxes(), Names{"ZEM: File Transfer Complete"});
    }
}

// The dialog opens with the delays the configuration keeps, and each line
// and character waits them out on the real clock.
TEST_F(TextSendTest, TheConfiguredDelaysAreKept)
{
    settings.text_char_delay = 10;
    settings.text_line_delay = 60;
    make_file("four.txt", "ab\ncd\nef\ngh\n");
    std::string shown_char, shown_line;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(send("four.txt",
                   [&](Hwnd d) {
                       shown_char = headless_control(d, kCharDelayField)->text;
                       shown_line = headless_control(d, kLineDelayField)->text;
                   }),
              1);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(shown_char, "10");
    EXPECT_EQ(shown_line, "60");
    EXPECT_EQ(shown_[kFieldLine], (Names{"1", "2", "3", "4"}));
    EXPECT_EQ(shown_[kFieldBytes], (Names{"3", "6", "9", "12"}));
    EXPECT_EQ(shown_[kFieldPercent], (Names{"25", "50", "75", "100"}));
    // 4 lines of 60 ms, and 3 characters (Enter one of them) of 10 ms each.
    EXPECT_GE(took, std::chrono::milliseconds(4 * 60 + 4 * 3 * 10));
    EXPECT_EQ(host_got(), "ab\rcd\ref\rgh\r");
}

// What the user types in the dialog is what the configuration then keeps;
// a delay that is not a number of milliseconds sends nothing.
TEST_F(TextSendTest, TheDialogsChoicesAreKeptAndABadDelayRefused)
{
    make_file("one.txt", "line\n");
    settings.text_line_delay = 30;
    EXPECT_EQ(send("one.txt",
                   [](Hwnd d) {
                       headless_type(d, kCharDelayField, "7");
                       headless_type(d, kLineDelayField, "0");
                       headless_click(d, kWaitEchoBox);
                   },
                   // The echo the box waits for.
                   [this](Hwnd) { EXPECT_EQ(write(pty_.master, "line\r\n", 6), 6); }),
              1);
    EXPECT_EQ(settings.text_char_delay, 7);
    EXPECT_EQ(settings.text_line_delay, 0);
    EXPECT_TRUE(settings.text_wait_echo);
    host_got();
    std::filesystem::create_directory("a dir");
    const struct {
        const char* name;
        const char* line_delay;
        const char* box;
    } refused[] = {
        {"one.txt", "x", "Invalid Delay!"},
        {"one.txt", "-1", "Invalid Delay!"},
        {"one.txt", "65536", "Invalid Delay!"},
        {"one.txt", "", "Invalid Delay!"},
        {"", "0", "No File Name Specified!"},
        {"missing.txt", "0", "Unable to Open File"},
        {"a dir", "0", "Unable to Open File"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.line_delay);
        headless_ws.boxes.clear();
        transfer_dialogs.transfer_result = 0;
        send(c.name, [&c](Hwnd d) { headless_type(d, kLineDelayField, c.line_delay); });
        EXPECT_EQ(boxes(), Names{std::string("Send Text File: ") + c.box});
        EXPECT_EQ(transfer_dialogs.transfer_result, 0);
        EXPECT_EQ(host_got(), "");
    }
}

// A host that echoes slowly gets each line only once it has echoed the one
// before; its echo shows on the screen as it comes.
TEST_F(TextSendTest, EachLineWaitsForTheHostsEcho)
{
    const std::vector<std::string> lines = {"alpha", "beta", "gamma"};
    make_file("three.txt", "alpha\nbeta\ngamma\n");
    std::vector<std::string> early;  // what came before the host had echoed
    std::thread host([&] {
        std::string pending;
        pollfd p{pty_.master, POLLIN, 0};
        char buffer[256];
        auto take = [&](int timeout_ms) {
            const bool ready = poll(&p, 1, timeout_ms) == 1;
            const ssize_t n = ready ? read(pty_.master, buffer, sizeof buffer) : 0;
            if (n > 0)
                pending.append(buffer, std::size_t(n));
            return n > 0;
        };
        for (const std::string& line : lines) {
            while (pending.find(line + "\r") == std::string::npos && take(5000)) {
            }
            const std::size_t at = pending.find(line + "\r");
            if (at == std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            while (take(0)) {
            }
            pending.erase(0, at + line.size() + 1);
            early.push_back(pending);
            const std::string echo = line + "\r\n";
            if (write(pty_.master, echo.data(), echo.size()) != ssize_t(echo.size()))
                return;
        }
    });
    const int result = send("three.txt", [](Hwnd d) { headless_click(d, kWaitEchoBox); });
    host.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(early, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(row_trimmed(0), "alpha");
    EXPECT_EQ(row_trimmed(1), "beta");
    EXPECT_EQ(row_trimmed(2), "gamma");
}

// Each way the user stops a transfer stops this one in its first line's
// pause: no more lines go and no result box follows. Meanwhile Start is
// off and Cancel has the focus.
TEST_F(TextSendTest, TheUserStopsItMidFile)
{
    settings.text_line_delay = 2000;
    make_file("many.txt", "l1\nl2\nl3\n");
    for (const StopWay& way : kStopWays) {
        SCOPED_TRACE(way.what);
        headless_ws.boxes.clear();
        const auto begin = std::chrono::steady_clock::now();
        seen = {};
        EXPECT_EQ(send("many.txt", nullptr,
                       [&](Hwnd d) {
                           ws_post_msg(look_, WM_COMMAND, 1);
                           way.act(d);
                       }),
                  -1);
        EXPECT_TRUE(seen.looked);
        EXPECT_FALSE(seen.start_enabled);
        EXPECT_EQ(seen.focus, DID_CANCEL);
        EXPECT_TRUE(seen.busy);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
        EXPECT_EQ(host_got(), "l1\r");
        EXPECT_TRUE(boxes().empty());
        EXPECT_FALSE(transfer.transfer_abort);
    }
}

// An echo that never comes fails the transfer after its time, saying which
// line it waited for; the simulated clock makes the wait short.
TEST_F(TextSendTest, AnEchoThatNeverComesFails)
{
    com_close();
    com.device_specs[0] = "mem:";
    clock_state.simulated = true;
    ASSERT_EQ(com_open(client_), 1);
    settings.text_wait_echo = true;
    make_file("two.txt", "first\nsecond\n");
    EXPECT_EQ(send("two.txt"), 0);
    EXPECT_EQ(mem_line.from_terminal, "first\r");
    EXPECT_EQ(shown_[kFieldMessage], Names{"No echo of line 1"});
    EXPECT_EQ(boxes(), Names{"ZEM: File Transfer Failed!"});
}

}  // namespace
}  // namespace zem::test
