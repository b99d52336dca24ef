// zem-cli stopped by a signal, as a shutdown or a closed session stops it:
// the line goes back as it was found, whatever loop was running.
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/stopped_line.h"

namespace zem::test {
namespace {

class StopSignalsTest : public CliTest {};

// Exited: no such process, or one its new parent has not reaped yet.
bool gone(pid_t pid)
{
    const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

TEST_F(StopSignalsTest, TheLineComesBackAsItWasFoundWhateverRuns)
{
    const struct {
        const char* running;
        int signal;
        std::vector<std::string> args;
        const char* host_sends;  // once the line is taken
        const char* then_sees;   // what shows the loop is under way
    } cases[] = {
        {"the terminal", SIGTERM, {"connect", "--com1", "SLAVE", "--wait", "30"}, "", ""},
        {"the terminal", SIGHUP, {"connect", "--com1", "SLAVE", "--wait", "30"}, "", ""},
        {"the terminal", SIGINT, {"connect", "--com1", "SLAVE", "--wait", "30"}, "", ""},
        // A ZMODEM sender's first header starts a receive, which answers.
        {"a transfer", SIGTERM, {"connect", "--com1", "SLAVE", "--wait", "30"},
         "**\x18" "B00000000000000\r\x8a\x11", "**\x18" "B01"},
        // No modem answers: the dial waits for its result.
        {"a dial", SIGTERM, {"dial", "--com1", "SLAVE", "--set", "phone=5551234", "--wait", "30"}, "", "5551234"},
        {"a script", SIGTERM, {"script", "--com1", "SLAVE", "login.scr"}, "", "hello"},
    };
    make_file("login.scr", "type \"hello\"\nwait 60 \"never\"\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << " " << strsignal(c.signal));
        StoppedLine line;
        std::vector<std::string> args{ZEM_CLI_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        line.start(args);
        ASSERT_TRUE(line.taken());
        line.host_sends(c.host_sends);
        ASSERT_TRUE(line.host_sees(c.then_sees));
        const int status = line.stop(c.signal);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(termios_fields(line.settings()), termios_fields(line.before()));
    }
}

// The command on an exec: line is hung up and gone once zem-cli has ended.
TEST_F(StopSignalsTest, TheCommandOnTheLineIsHungUp)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        StoppedLine line;  // only for the run
        std::remove("pid");
        std::remove("hup");
        line.start({ZEM_CLI_PATH, "connect", "--wait", "30", "--com1",
                    "exec:trap 'echo hup >" + path("hup") + "; exit 0' HUP; echo $$ >" + path("pid") +
                        "; while :; do sleep 0.1; done"});
        ASSERT_TRUE(StoppedLine::eventually([&] { return !file_text("pid").empty(); }));
        const pid_t command = pid_t(std::stol(file_text("pid")));
        const int status = line.stop(signal);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(StoppedLine::eventually([&] { return file_text("hup") == "hup\n"; }));
        EXPECT_TRUE(StoppedLine::eventually([&] { return gone(command); }));
    }
}

}  // namespace
}  // namespace zem::test
