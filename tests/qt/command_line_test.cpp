// The zem program's command line, as a user gives it: the line or the
// configuration it names is what opens (offscreen, a pty for the line), and
// the answers that need no window come without a display.
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/stopped_line.h"

namespace zem::test {
namespace {

// Starts the zem binary with real arguments and checks what it makes of them. One test runs it on
// a fresh line and scratch directory for each case, waits until it has taken the line, and
// compares the speed set there with the table. The other runs it through the shell with the
// display variables removed, and compares the exit status and the start of its output.
TEST(CommandLineWindowTest, TheLineOrConfigurationNamedIsWhatOpens)
{
    const struct {
        const char* given;
        std::vector<std::string> args;
        const char* user_file;  // host.vt in the user's configuration folder
        speed_t speed;
    } cases[] = {
        {"a device", {"SLAVE"}, "", B2400},
        {"a device and a speed", {"-b", "9600", "SLAVE"}, "", B9600},
        {"--baud=", {"--baud=19200", "SLAVE"}, "", B19200},
        {"a configuration", {"--com2", "SLAVE", "host.vt"}, "port=2\nbaud=1200\n", B1200},
        {"a configuration and a speed", {"--com2", "SLAVE", "host.vt", "-b", "300"}, "port=2\nbaud=1200\n", B300},
        {"--config", {"--com3", "SLAVE", "--config", "host.vt"}, "port=3\nhello=off\nbaud=1200\n", B1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ScratchDir dir;
        make_file("default.vt", "hello=off\n");
        std::filesystem::create_directories("xdg/zem");
        make_file("xdg/zem/host.vt", c.user_file);
        setenv("XDG_CONFIG_HOME", dir.path("xdg").c_str(), 1);
        StoppedLine line;
        std::vector<std::string> args = {ZEM_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        line.start(args);
        EXPECT_TRUE(line.taken());
        // Read before the program is stopped, while it still holds the line. A speed given with -b
        // wins over the file's: baud=1200 in host.vt with "-b 300" must give B300.
        const termios t = line.settings();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_NE(line.stop(SIGTERM), -1) << "still running";
        unsetenv("XDG_CONFIG_HOME");
    }
}

struct Answer {
    int status;
    std::string output;
};

// The program run without any display, its output and error together.
Answer run_without_display(const std::string& args)
{
    // The arguments go in unquoted, so the shell splits them: "-b fast /dev/null" reaches zem as
    // three. One that holds a space needs its own quotes.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " ZEM_PATH " " + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    // -1 lies outside the exit codes 0 to 255, so a failed popen or an end by signal matches no
    // case.
    Answer answer{-1, ""};
    if (!pipe)
        return answer;
    std::array<char, 512> buffer;
    // Reads up to the end of the output before pclose, which waits for the program to end.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        answer.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return answer;
}

TEST(CommandLineWindowTest, AnswersWithoutAWindow)
{
    const struct {
        const char* args;
        int status;
        const char* begins;
    } cases[] = {
        {"-V", 0, "zem " ZEM_VERSION "\n"},
        {"--version", 0, "zem " ZEM_VERSION "\n"},
        {"-h", 0, "usage: zem [OPTION]... [DEVICE | FILE.vt]\n"},
        {"--help", 0, "usage: zem [OPTION]... [DEVICE | FILE.vt]\n"},
        {"--bogus", 2, "zem: unknown option '--bogus'"},
        {"-b fast /dev/null", 2, "zem: the speed is a number of baud, not 'fast'"},
        {"--config nowhere.vt", 2, "zem: no configuration file 'nowhere.vt'"},
        {"nowhere.vt", 2, "zem: no configuration file 'nowhere.vt'"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const Answer answer = run_without_display(c.args);
        EXPECT_EQ(answer.status, c.status) << c.args;
        // Only the start is compared, so more text may follow; output shorter than the expected
        // start is taken whole and fails.
        EXPECT_EQ(answer.output.substr(0, std::string(c.begins).size()), c.begins) << c.args;
    }
}

}  // namespace
}  // namespace zem::test
