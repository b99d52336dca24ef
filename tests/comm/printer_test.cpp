/*
 * Runs the printer port through open, write, drain and close, and checks what arrives at the far
 * end: a file, memory or a shell command. The spec in the global printer.map decides the target,
 * with a leading '|' for a command, so each test sets it before printer_open. Failures are read
 * from the boxes headless_ws records. A command goes on after printer_close, so its output file is
 * read only after wait_for_children.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "comm/com_port.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "emulator/terminal_state.h"
#include "support/temp_dir.h"
#include "support/write_calls.h"
#include "config/settings.h"
#include "shell/ws_headless.h"

namespace zem::test {
namespace {

using PrinterTest = TempDirTest;

void print(const std::string& text)
{
    // The cast keeps bytes from 0x80 up positive where char is signed: '\xff' goes in as 255, not
    // -1.
    for (char c : text)
        printer_put_char(std::uint8_t(c));
}

TEST_F(PrinterTest, NamesLeadToTheirSpecsAndAnythingElseToPrn)
{
    printer.map = {"prn-spec", {"lpt1-spec", "lpt2-spec", "lpt3-spec"}};
    // "lpt2" and "Lpt3" show that case is ignored; "LPT4" and the empty name match no port and
    // fall back to the PRN spec.
    const struct {
        const char* name;
        const char* spec;
    } cases[] = {{"PRN", "prn-spec"},   {"LPT1", "lpt1-spec"}, {"lpt2", "lpt2-spec"},
                 {"Lpt3", "lpt3-spec"}, {"LPT4", "prn-spec"},  {"", "prn-spec"}};
    for (const auto& c : cases)
        EXPECT_EQ(printer_spec(c.name), c.spec) << c.name;
}

TEST_F(PrinterTest, FailedOpenNamesTheDeviceToTheActiveWindow)
{
    const struct {
        const char* name;
        std::string spec;
        // For the command case the reason names only the program, without its arguments, while the
        // box text still shows the whole spec before it.
        const char* why;
    } cases[] = {
        {"LPT2", path("missing/lp"), "No such file or directory"},
        {"PRN", "|zem-no-such-command --copies 2", "zem-no-such-command is not installed"},
        {"LPT1", "/dev/zem-no-such-printer", "No such file or directory"},
    };
    // printer_open takes no window, so the box can only get this owner from the active window.
    const Hwnd active = create_test_window();
    for (const auto& c : cases) {
        headless_ws.boxes.clear();
        // One spec goes to all three entries, so whichever name the case sets leads to it.
        printer.map.prn = printer.map.lpt[0] = printer.map.lpt[1] = c.spec;
        set_text(settings.printer, c.name);
        EXPECT_EQ(printer_open(), 0) << c.spec;
        EXPECT_EQ(printer.printer_handle, -1);
        ASSERT_EQ(headless_ws.boxes.size(), 1u);
        const ShownBox& box = headless_ws.boxes[0];
        EXPECT_EQ(box.text, std::string("Unable to Open Printer Port '") + c.name + "'\n" + c.spec + ": " + c.why);
        EXPECT_EQ(box.title, "ZEM");
        EXPECT_EQ(box.style, MB_OK | MB_CRITICAL);
        EXPECT_EQ(box.owner, active);
    }
    // A missing device is not made into a file.
    EXPECT_FALSE(std::filesystem::exists("/dev/zem-no-such-printer"));
}

TEST_F(PrinterTest, FileKeepsEarlierPrintoutsAndNothingAfterClose)
{
    printer.map.prn = path("out.prn");
    ASSERT_EQ(printer_open(), 1);
    print("first\f");
    printer_close();
    print("lost");
    ASSERT_EQ(printer_open(), 1);
    print("second\xff\x1b");
    printer_close();
    print("lost");
    // The second open appends, both "lost" texts are dropped, and form feed, 0xff and escape pass
    // through unchanged.
    EXPECT_EQ(file_text("out.prn"), "first\fsecond\xff\x1b");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(PrinterTest, MemoryPrinterCapturesUntilClosed)
{
    capture_printer();
    ASSERT_EQ(printer_open(), 1);
    print("ab");
    printer_close();
    print("c");
    EXPECT_EQ(printer.printer_capture, "ab");
}

TEST_F(PrinterTest, CommandReceivesMoreThanAPipeHoldsAsItReads)
{
    printer.map.prn = "|cat > piped.out";
    ASSERT_EQ(printer_open(), 1);
    std::string text;
    // Makes 88890 digits and 40000 line-end bytes, 128890 in all, about twice the 64 KiB a Linux
    // pipe holds by default.
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + "\r\n";
    print(text);
    // The window's poll hands over what waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!printer.pending.empty() && std::chrono::steady_clock::now() < deadline) {
        // True here means no failure, not an empty queue: the loop runs only while bytes are
        // pending.
        ASSERT_TRUE(printer_drain());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(printer.pending.empty());
    // cat ends only at end of input, so the pipe must be closed before waiting for it.
    printer_close();
    ASSERT_TRUE(wait_for_children());
    EXPECT_EQ(file_text("piped.out"), text);
    EXPECT_TRUE(printer_drain());
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(PrinterTest, CommandThatStopsReadingDoesNotKillTheProgram)
{
    // The default action, whatever this process inherited, so a leak kills the case.
    struct sigaction dfl = {}, old;
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);
    printer.map.prn = "|true";
    ASSERT_EQ(printer_open(), 1);
    // More than a pipe holds, so a write meets the closed pipe.
    print(std::string(70000, 'x'));
    printer_close();
    sigset_t pending;
    // A SIGPIPE blocked during the write and left pending would not kill the test yet, so it is
    // looked for here.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(PrinterTest, HostInputReachesACommandInAFewWritesAndInOrder)
{
    printer.map.prn = "|cat > piped.out";
    feed("\x1b[5i");
    ASSERT_TRUE(term.printer_controller);
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += std::to_string(i) + "\r\n";
    text.resize(200000);

    const long before = write_calls_so_far();
    ASSERT_GE(before, 0);
    feed(text);
    feed("\x1b[4i");  // off: what waits goes as the command takes it
    // Taken after the controller is switched off, so the writes made by that step count too.
    // Sending 200000 bytes singly would far exceed the limit of 20.
    const long writes = write_calls_so_far() - before;

    ASSERT_TRUE(wait_for_children());
    EXPECT_LE(writes, 20);
    EXPECT_EQ(file_text("piped.out"), text);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(PrinterTest, CommandHoldsNoDescriptorOfOursBeyondItsOwn)
{
    // The line, the log and the stray descriptor are all open when the command starts, so one that
    // leaks shows up as an extra number in its listing.
    com.device_specs[0] = "exec:sleep 30";
    const Hwnd window = create_test_window();
    ASSERT_EQ(com_open(window), 1);
    ASSERT_EQ(log_start(window), 1);
    // As a library might leave one open across exec.
    const int stray = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);

    printer.map.prn = "|ls /proc/self/fd > fds.txt";
    ASSERT_EQ(printer_open(), 1);
    printer_close();
    close(stray);
    log_stop();
    com_close();

    ASSERT_TRUE(wait_for_children());
    // Its standard three and the directory it lists.
    EXPECT_EQ(file_text("fds.txt"), "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace zem::test
