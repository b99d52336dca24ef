// zem-cli connect on a pseudo-terminal that goes away and comes back at the
// same path, as an adapter unplugged and plugged in again does: socat makes
// the pty and a link to it, and removes the link when it is stopped.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cli/cli_run.h"

namespace zem::test {
namespace {

using namespace std::chrono_literals;

// Waits up to ten seconds for something at the path.
bool appears(const std::string& path)
{
    struct stat st;
    for (int i = 0; i < 1000; ++i) {
        if (lstat(path.c_str(), &st) == 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A far end on a pty reached through the link, running the shell program
// until it is stopped.
class FarEnd {
public:
    FarEnd(const std::string& link, const std::string& program)
    {
        const std::string pty = "pty,link=" + link + ",raw,echo=0";
        const std::string system = "SYSTEM:" + program + "; exec sleep 60";
        pid_ = fork();
        if (pid_ == 0) {
            // Its own group, so stopping it stops the shell and sleep too.
            setpgid(0, 0);
            execlp("socat", "socat", pty.c_str(), system.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);
        appears(link);
    }
    ~FarEnd() { stop(); }

    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::string screen_of(const CliResult& r)
{
    std::string text;
    for (int row = 0; row < kRows && row < int(r.out.size()); ++row)
        text += r.out[row] + "\n";
    return text;
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ReconnectTest : public CliTest {
protected:
    std::string link_;

    void SetUp() override
    {
        CliTest::SetUp();
        link_ = path("line");
    }

    // zem-cli connect on the link for `seconds`. The far end answers the
    // terminal's first byte with "first" and is stopped once it has; unless
    // `comes_back` is false it starts again a second later and sends
    // "second" when the terminal has had time to open the line.
    MeasuredRun run_through_loss(const std::string& settings, int seconds, bool comes_back)
    {
        const std::string seen = path("first.seen");
        FarEnd first(link_, "head -c1 >/dev/null; printf first; touch " + seen);
        const auto start = std::chrono::steady_clock::now();
        const pid_t cli = start_cli(
            {"connect", "--com1", link_, "--set", settings, "--send", "x", "--wait", std::to_string(seconds)});
        EXPECT_TRUE(appears(seen));
        // Time for the text to reach the terminal.
        std::this_thread::sleep_for(300ms);
        first.stop();
        if (!comes_back)
            return finish_cli(cli, start);
        std::this_thread::sleep_for(1s);
        FarEnd second(link_, "sleep 0.5; printf second");
        return finish_cli(cli, start);
    }
};

TEST_F(ReconnectTest, LineThatComesBackAtItsPathIsOpenedAgainWithoutTheUser)
{
    const MeasuredRun run = run_through_loss("reconnect=on", 5, true);
    const CliResult& r = run.result;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string box = "box ZEM: The line has closed: " + link_ + ": Input/output error\n";
    EXPECT_EQ(count_of(r.err, "box "), 1u) << r.err;
    const std::size_t box_at = r.err.find(box);
    const std::size_t waiting_at = r.err.find("status Waiting for " + link_ + "\n");
    ASSERT_NE(box_at, std::string::npos) << r.err;
    ASSERT_NE(waiting_at, std::string::npos) << r.err;
    EXPECT_LT(box_at, waiting_at) << r.err;
    EXPECT_NE(r.err.find("status Back at ", waiting_at), std::string::npos) << r.err;
    EXPECT_EQ(r.out[0], padded("firstsecond")) << screen_of(r);
    // It stayed for the whole wait rather than end with the line.
    EXPECT_GT(run.seconds, 4.5);
}

TEST_F(ReconnectTest, WithReconnectOffTheRunEndsWithTheLine)
{
    const MeasuredRun run = run_through_loss("reconnect=off", 10, false);
    const CliResult& r = run.result;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "box ZEM: The line has closed: " + link_ + ": Input/output error\n");
    EXPECT_EQ(r.out[0], padded("first")) << screen_of(r);
    EXPECT_LT(run.seconds, 5);
}

// Takes twelve seconds: ten of them waiting for a device that never returns.
TEST_F(ReconnectTest, SlowWaitForALineThatNeverComesBackUsesLittleProcessorTime)
{
    const MeasuredRun run = run_through_loss("reconnect=on", 12, false);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_NE(run.result.err.find("status Waiting for " + link_ + "\n"), std::string::npos) << run.result.err;
    EXPECT_GT(run.seconds, 11.5);
    EXPECT_LT(run.cpu_seconds, 0.2);
}

}  // namespace
}  // namespace zem::test
