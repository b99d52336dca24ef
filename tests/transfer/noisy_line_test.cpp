// The noisy line of the transfer tests does what it says, the same way for
// the same seed: noise at the rate asked, a chosen packet dropped or an XOFF
// put before it, each direction on its own.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zem::test {
namespace {

using Clock = std::chrono::steady_clock;

struct LineRun {
    std::string out;  // what came out of the line
    int status = -1;
};

// Runs noisy_line on a new pseudo-terminal, as a line device would, writes
// `in` to it once COMMAND has said it is ready (one byte, which is not
// passed on), and reads until it ends or `expect` bytes have come.
LineRun run_line(const std::vector<std::string>& args, const std::string& in = "", std::size_t expect = 0)
{
    termios raw{};
    cfmakeraw(&raw);
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        close(master);
        std::vector<char*> argv{const_cast<char*>(NOISY_LINE_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(NOISY_LINE_PATH, argv.data());
        _exit(127);
    }
    close(slave);
    LineRun run;
    bool ready = in.empty();
    std::size_t written = 0;
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < give_up && (expect == 0 || run.out.size() < expect)) {
        pollfd p{master, short(POLLIN | (ready && written < in.size() ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        if (p.revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;  // the line has ended
            std::size_t skip = ready ? 0 : 1;
            ready = true;
            run.out.append(buffer + skip, std::size_t(n) - skip);
        } else if (p.revents & POLLOUT) {
            const ssize_t n = write(master, in.data() + written, std::min<std::size_t>(in.size() - written, 512));
            if (n > 0)
                written += std::size_t(n);
        } else {
            break;
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A command whose terminal passes bytes as they are, once it is ready.
const std::string kEcho = "stty raw -echo && printf R && exec cat";

class NoisyLineTest : public TempDirTest {};

TEST_F(NoisyLineTest, TheKthPacketOfOneDirectionIsDroppedOrHasAnXoffBefore)
{
    const std::string packets = "\x01" "AAAA\r\x01" "BBBB\r\x01" "CCCC\r";
    const struct {
        const char* option;
        const char* packet;
        std::string out;
    } cases[] = {
        {"--drop", "in:2", "\x01" "AAAA\r\x01" "CCCC\r"},
        {"--drop", "in:1", "\x01" "BBBB\r\x01" "CCCC\r"},
        {"--drop", "out:3", "\x01" "AAAA\r\x01" "BBBB\r"},
        {"--xoff", "in:2", "\x01" "AAAA\r\x13\x01" "BBBB\r\x01" "CCCC\r"},
        {"--xoff", "out:1", "\x13\x01" "AAAA\r\x01" "BBBB\r\x01" "CCCC\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.packet);
        // The echo never ends by itself: the count of bytes expected does.
        const LineRun run =
            run_line({"--seed", "1", "--rate", "0", c.option, c.packet, "--", kEcho}, packets, c.out.size());
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(NoisyLineTest, NoiseHitsAtTheRateAndTheSameSeedHitsTheSameBytes)
{
    std::string pattern(200000, '\0');
    std::mt19937 fill(7);
    for (char& b : pattern)
        b = char(fill() & 0xFF);
    make_file("pattern.bin", pattern);
    const std::string command = "stty raw -echo && cat pattern.bin";
    std::vector<std::string> outs;
    for (const char* seed : {"1", "1", "2"}) {
        const LineRun run = run_line({"--seed", seed, "--rate", "1e-3", "--", command}, "", 0);
        EXPECT_EQ(run.status, 0);
        outs.push_back(run.out);
    }
    ASSERT_EQ(outs[0], outs[1]);
    EXPECT_NE(outs[0], outs[2]);
    // One byte in a thousand is dropped, one bit in a thousand flipped: the
    // start, before the first drop, shows the flips alone.
    const std::size_t dropped = pattern.size() - outs[0].size();
    EXPECT_GT(dropped, 120u);
    EXPECT_LT(dropped, 280u);
    std::size_t same = 0;
    while (same < outs[0].size() && outs[0][same] == pattern[same])
        ++same;
    EXPECT_LT(same, 2000u);
    const LineRun clean = run_line({"--seed", "1", "--rate", "0", "--", command}, "", 0);
    EXPECT_EQ(clean.out, pattern);
}

TEST_F(NoisyLineTest, UsageIsRefused)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--seed", "1", "--", "true"},
             {"--seed", "1", "--rate", "x", "--", "true"},
             {"--seed", "1", "--rate", "0", "--drop", "up:1", "--", "true"},
             {"--seed", "1", "--rate", "0", "--drop", "in:0", "--", "true"},
             {"--seed", "1", "--rate", "0", "--xoff", "up:1", "--", "true"},
             {"--seed", "1", "--rate", "0", "--", "true", "extra"},
         }) {
        EXPECT_EQ(run_line(args).status, 2) << args[3];
    }
    EXPECT_EQ(run_line({"--seed", "1", "--rate", "0", "--", "exit 3"}).status, 3);
}

}  // namespace
}  // namespace zem::test
