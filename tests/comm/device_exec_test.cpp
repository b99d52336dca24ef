#include "comm/device_exec.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "comm/child_process.h"
#include "comm/clock.h"
#include "support/zem_test.h"

namespace zem {
namespace {

using test::ZemTest;

struct LineOutput {
    std::string text;
    // Stays 0 both when the wanted text arrived and when time ran out, so a test that needs the
    // text must check it too.
    int rc = 0;
};

// Reads what the command sends until it holds `want` (with no `want`: until
// the line is gone), a call fails, or 5 s pass.
LineOutput read_until(LineDevice& line, std::string_view want = {})
{
    using namespace std::chrono;
    LineOutput out;
    const auto deadline = steady_clock::now() + seconds(5);
    while (want.empty() || out.text.find(want) == std::string::npos) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{line.wait_descriptor(), POLLIN, 0};
        // The result is ignored on purpose: a hang-up wakes poll as well as data does, and
        // rx_queue then tells the two apart.
        poll(&p, 1, int(left));
        QueueCount count;
        if ((out.rc = line.rx_queue(count)) != 0)
            break;
        std::uint8_t buffer[256];
        int got = 0;
        // At most 256 bytes are taken per round; what is left is picked up by the next one.
        if ((out.rc = line.read(buffer, std::min<int>(count.waiting, sizeof buffer), got)) != 0)
            break;
        out.text.append(reinterpret_cast<const char*>(buffer), std::size_t(got));
    }
    return out;
}

std::unique_ptr<LineDevice> start(const std::string& command)
{
    // Starting at -1 shows that a successful open really stores 0.
    int error = -1;
    std::unique_ptr<LineDevice> line = open_exec_device(command, error);
    EXPECT_EQ(error, 0) << command;
    return line;
}

std::uint8_t modem_signals(LineDevice& line)
{
    std::uint8_t signals = 0xFF;
    EXPECT_EQ(line.modem_input(signals), 0);
    return signals;
}

using ExecDeviceTest = ZemTest;

TEST_F(ExecDeviceTest, OutputThenLineGoneOnceTheCommandEnds)
{
    std::unique_ptr<LineDevice> line = start("printf 'hello %s' $$");
    ASSERT_TRUE(line);
    LineOutput out = read_until(*line);
    EXPECT_EQ(out.rc, EIO);
    ASSERT_TRUE(out.text.starts_with("hello ")) << out.text;
    const pid_t pid = std::stoi(out.text.substr(6));

    // Gone once reaped, so that the line can say how the command ended.
    EXPECT_EQ(kill(pid, 0), -1) << "not reaped";
    EXPECT_EQ(modem_signals(*line), 0);
    EXPECT_EQ(line->gone_reason(EIO), "'printf' ended (exit status 0)");

    // Writing to the ended command must not raise SIGPIPE; the byte goes nowhere.
    int written = -1;
    const int rc = line->write(reinterpret_cast<const std::uint8_t*>("x"), 1, written);
    EXPECT_TRUE(rc == 0 || rc == EIO) << rc;
}

TEST_F(ExecDeviceTest, CommandSeesVt220AndTheWindowSize)
{
    // The variables are set in the test process, where the command would inherit them. "none"
    // appears only if they are truly unset for the command, so the size must come from the
    // terminal. The command has its own environment once started, so they can be removed right
    // after.
    setenv("LINES", "99", 1);
    setenv("COLUMNS", "99", 1);
    std::unique_ptr<LineDevice> line = start("echo \"$TERM ${LINES-none} ${COLUMNS-none}\"; stty size");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    ASSERT_TRUE(line);
    LineOutput out = read_until(*line);
    EXPECT_EQ(out.text, "vt220 none none\r\n24 80\r\n");
    EXPECT_EQ(out.rc, EIO);
}

// A 132-column screen reaches the program as a local terminal's resize
// does: the new size, and SIGWINCH.
TEST_F(ExecDeviceTest, CommandLearnsTheScreenSize)
{
    std::unique_ptr<LineDevice> line =
        start("trap 'stty size' WINCH; stty raw -echo; echo ready; read -r _; stty size");
    ASSERT_TRUE(line);
    ASSERT_EQ(read_until(*line, "ready\n").rc, 0);
    line->set_screen(LineScreen{132, 24});
    int written = 0;
    ASSERT_EQ(line->write(reinterpret_cast<const std::uint8_t*>("\n"), 1, written), 0);
    LineOutput out = read_until(*line);
    EXPECT_NE(out.text.find("24 132"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("24 80"), std::string::npos) << out.text;
}

struct LineCase {
    std::uint32_t baud;
    std::uint8_t bits, parity, stop, flow_replace;
    std::vector<std::string> stty_words;
};

// The pseudo-terminal driver itself forces cs8 and -parenb, so only what it
// keeps can be seen on the line.
const LineCase kLineCases[] = {
    {9600, 7, 2, 2, 0x0B, {"-parodd", "-cmspar", "cstopb", "ixon", "ixoff", "-crtscts"}},
    {19200, 8, 4, 0, 0x48, {"-parodd", "cmspar", "-cstopb", "-ixon", "-ixoff", "crtscts"}},
    {115200, 8, 1, 0, 0x08, {"parodd", "-cmspar", "-ixon", "-ixoff", "-crtscts"}},
    {300, 7, 3, 2, 0x08, {"parodd", "cmspar", "cstopb"}},
};

TEST_F(ExecDeviceTest, LineSettingsReachTheCommand)
{
    // All commands run at once; each waits so that its settings are in place.
    std::vector<std::unique_ptr<LineDevice>> lines;
    for (const LineCase& c : kLineCases) {
        // The reference points into the vector and is good only until the next emplace_back, which
        // may move the elements.
        std::unique_ptr<LineDevice>& line = lines.emplace_back(start("sleep 0.3; stty -a"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->set_baud(c.baud), 0);
        EXPECT_EQ(line->set_line_control(c.bits, c.parity, c.stop), 0);
        DeviceControlBlock dcb;
        ASSERT_EQ(line->get_dcb(dcb), 0);
        // The block is read first and one field changed, so the others go back as the device
        // reported them.
        dcb.flow_replace = c.flow_replace;
        ASSERT_EQ(line->set_dcb(dcb), 0);
        DeviceControlBlock back;
        ASSERT_EQ(line->get_dcb(back), 0);
        EXPECT_EQ(back.flow_replace, c.flow_replace);
        EXPECT_EQ(back.xon, 0x11);
        EXPECT_EQ(back.xoff, 0x13);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineCase& c = kLineCases[i];
        const std::string text = read_until(*lines[i]).text;
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("speed " + std::to_string(c.baud) + " baud;"), std::string::npos);
        EXPECT_NE(text.find("start = ^Q; stop = ^S;"), std::string::npos);
        // Whole words are compared: a plain search for "cmspar" would also succeed inside
        // "-cmspar".
        std::istringstream words(text);
        std::set<std::string> seen{std::istream_iterator<std::string>(words), {}};
        for (const std::string& word : c.stty_words)
            EXPECT_TRUE(seen.count(word)) << word;
    }
}

TEST_F(ExecDeviceTest, WrittenBytesReachTheCommand)
{
    std::unique_ptr<LineDevice> line = start("stty raw -echo; echo ready; head -c 5");
    ASSERT_TRUE(line);
    // "ready" is printed after stty, so the bytes sent next meet a raw line without echo. Sent
    // earlier, they could be echoed or held back until a newline.
    ASSERT_EQ(read_until(*line, "ready\n").rc, 0);
    QueueCount room;
    ASSERT_EQ(line->tx_queue(room), 0);
    EXPECT_EQ(room.waiting, 0);
    EXPECT_EQ(room.size, 4096);
    int written = 0;
    ASSERT_EQ(line->write(reinterpret_cast<const std::uint8_t*>("abcde"), 5, written), 0);
    EXPECT_EQ(written, 5);
    LineOutput out = read_until(*line);
    EXPECT_EQ(out.text, "abcde");
    EXPECT_EQ(out.rc, EIO);
}

pid_t first_line_pid(LineDevice& line)
{
    LineOutput out = read_until(line, "\n");
    EXPECT_EQ(out.rc, 0);
    return pid_t(std::atoi(out.text.c_str()));
}

void expect_gone(pid_t pid)
{
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

TEST_F(ExecDeviceTest, ClosingEndsARunningCommand)
{
    std::unique_ptr<LineDevice> line = start("echo $$; exec sleep 100");
    ASSERT_TRUE(line);
    const pid_t pid = first_line_pid(*line);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(modem_signals(*line), kCarrierDetect | kDataSetReady | kClearToSend);
    line.reset();
    ASSERT_TRUE(test::wait_for_children());
    expect_gone(pid);
}

TEST_F(ExecDeviceTest, ClosingDoesNotWaitForACommandThatIgnoresTheHangUp)
{
    clock_state.simulated = true;
    std::unique_ptr<LineDevice> line = start("trap '' HUP; echo $$; exec sleep 30");
    ASSERT_TRUE(line);
    const pid_t pid = first_line_pid(*line);
    ASSERT_GT(pid, 0);
    line.reset();
    // Back at once, the command still there until its grace is over.
    reap_children();
    EXPECT_EQ(kill(pid, 0), 0);
    ASSERT_EQ(child_reaper.children.size(), 1u);
    clock_state.simulated_now += kHangupGraceMs;
    ASSERT_TRUE(test::wait_for_children());
    expect_gone(pid);
}

TEST_F(ExecDeviceTest, CommandStartsWithDefaultSignals)
{
    // As under nohup or from a script: signals ignored and blocked here.
    struct sigaction ignore = {}, old_int, old_quit, old_hup;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigaction(SIGHUP, &ignore, &old_hup);
    sigset_t blocked, old_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);
    std::unique_ptr<LineDevice> line = start("grep -E 'Sig(Ign|Blk)' /proc/self/status");
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    ASSERT_TRUE(line);
    EXPECT_EQ(read_until(*line).text, "SigBlk:\t0000000000000000\r\nSigIgn:\t0000000000000000\r\n");
}

TEST_F(ExecDeviceTest, RefusesWhatItCannotDo)
{
    int error = 0;
    EXPECT_FALSE(open_exec_device("", error));
    EXPECT_EQ(error, EINVAL);

    std::unique_ptr<LineDevice> line = start("true");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->set_baud(0), EINVAL);
    // A pty holds no break and has no DTR; the command's terminal has no
    // way to be told of either.
    EXPECT_EQ(line->set_break(true), ENOTSUP);
    EXPECT_EQ(line->set_dtr(false), ENOTSUP);
    const std::uint8_t bad_line_controls[][3] = {{6, 0, 0}, {8, 5, 0}, {8, 0, 1}};
    for (const auto& lc : bad_line_controls)
        EXPECT_EQ(line->set_line_control(lc[0], lc[1], lc[2]), EINVAL) << int(lc[0]) << int(lc[1]) << int(lc[2]);
}

}  // namespace
}  // namespace zem
