// zem-cli connect with real programs on the line, run as a user runs it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

#include "cli/cli_run.h"

namespace zem::test {
namespace {

using Clock = std::chrono::steady_clock;

// The box of a line whose command has ended by itself.
std::string line_gone(const std::string& program)
{
    // Fits only commands that exit with 0. Callers pass the command's first word without its
    // directory: 'read' for "read a; read b; ...", 'answer_probe' for a full path.
    return "box ZEM: The line has closed: '" + program + "' ended (exit status 0)\n";
}


// The screen rows, each after a space, so a word can be looked up as " word ".
std::string screen_text(const CliResult& r)
{
    std::string text;
    // The size check keeps a run that failed and printed too few lines from being indexed past its
    // end.
    for (int row = 0; row < kRows && row < int(r.out.size()); ++row)
        text += " " + r.out[row];
    return text + " ";
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class ConnectTest : public CliTest {
protected:
    // For runs that must end with status 0; tests of refused runs call run() directly. A wrong
    // line count is only noted here and the result still returned, so a test that indexes r.out
    // must first assert its size itself.
    static CliResult connect(const std::string& args)
    {
        CliResult r = run("connect " + args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out.size(), std::size_t(kReportLines)) << args;
        return r;
    }
};

TEST_F(ConnectTest, ProgramOnTheLineGetsItsAnswers)
{
    // The shell takes the double quotes away and the single quotes reach zem-cli, which keeps a
    // path with spaces one word.
    CliResult r = connect("--com1 \"exec:'" ANSWER_PROBE_PATH "'\" --wait 5");
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    EXPECT_EQ(r.out[4], padded("         probe ok")) << screen_text(r);
    // The second-to-last report line holds the bytes sent to the line, both answers run together.
    // The cursor answer says row 5, column 10, which is where the probe's text stands: r.out[4]
    // after nine spaces.
    EXPECT_EQ(r.out.end()[-2], "sent " + hex("\x1b[?62;1;2;6;8;9c") + hex("\x1b[5;10R"));
    EXPECT_EQ(r.err, line_gone("answer_probe"));
}

TEST_F(ConnectTest, LineSettingsReachTheLineAndItsEndStopsTheRun)
{
    // A pseudo-terminal keeps eight bits and no parity whatever it is told.
    struct Case {
        const char* sets;
        const char* speed;
        const char* stop_bits;
    };
    const Case cases[] = {
        {"--set baud=9600 --set stop=2", " speed 9600 baud;", " cstopb "},
        {"--set baud=2400 --set stop=1", " speed 2400 baud;", " -cstopb "},
    };
    for (const Case& c : cases) {
        const Clock::time_point start = Clock::now();
        CliResult r = connect("--com1 'exec:stty -a' --wait 10 " + std::string(c.sets));
        // Well under the ten seconds of --wait, so it is the command's end that stopped the run
        // and not the wait running out.
        EXPECT_LT(seconds_since(start), 5) << c.sets;
        std::string screen = screen_text(r);
        EXPECT_NE(screen.find(c.speed), std::string::npos) << c.sets << ":" << screen;
        // The spaces around the word matter: a bare "cstopb" would also be found in "-cstopb", the
        // opposite setting.
        EXPECT_NE(screen.find(c.stop_bits), std::string::npos) << c.sets << ":" << screen;
        EXPECT_EQ(r.err, line_gone("stty")) << c.sets;
    }
}

// --com1 wins over a configuration's com1; without it the configuration's
// holds, and a spec it has wrong is told with its line.
TEST_F(ConnectTest, CommandLinePortWinsOverTheConfiguration)
{
    struct Case {
        const char* args;
        const char* shown;
        const char* told;
    };
    const Case cases[] = {
        {"--set 'com1=exec:echo file' --com1 'exec:echo given'", " given ", ""},
        {"--set 'com1=exec:echo file'", " file ", ""},
        {"--set 'com1=exec:echo file' --set com1=tcp:host", " file ", "--set, line 2: No port number in 'tcp:host'\n"},
    };
    for (const Case& c : cases) {
        CliResult r = connect(std::string(c.args) + " --wait 10");
        EXPECT_NE(screen_text(r).find(c.shown), std::string::npos) << c.args << ":" << screen_text(r);
        EXPECT_EQ(r.err, c.told + line_gone("echo")) << c.args;
    }
}

TEST_F(ConnectTest, TextIsSentInOrderAsTheLineGoesQuiet)
{
    CliResult r = connect("--com1 'exec:read a; read b; echo \"got $a $b\"' "
                          "--send 'one^M' --send 'two^M' --wait 5");
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    // The command itself prints only the third row; these two are the sent texts echoed. Texts
    // sent in the wrong order would give "got two one".
    EXPECT_EQ(r.out[0], padded("one"));
    EXPECT_EQ(r.out[1], padded("two"));
    EXPECT_EQ(r.out[2], padded("got one two"));
    // ^M goes out as a carriage return, so the whole line reads "sent 6f6e650d74776f0d".
    EXPECT_EQ(r.out.end()[-2], "sent " + hex("one\rtwo\r"));
    EXPECT_EQ(r.err, line_gone("read"));
}

TEST_F(ConnectTest, KeysFollowTheTexts)
{
    // The second answer is typed key by key after the text, and Enter has to end it with the same
    // carriage return as ^M.
    CliResult r = connect("--com1 'exec:read a; read b; echo \"got $a $b\"' "
                          "--send 'one^M' --key t --key w --key o --key enter --wait 5");
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    EXPECT_EQ(r.out[2], padded("got one two"));
    EXPECT_EQ(r.out.end()[-2], "sent " + hex("one\rtwo\r"));
}

// A megabyte and more in a few seconds at most, where 20 KB a second
// would take a minute.
TEST_F(ConnectTest, FastOutputIsShownToItsEnd)
{
    CliResult r = connect("--com1 'exec:seq 1 200000' --wait 30");
    ASSERT_EQ(r.out.size(), std::size_t(kReportLines));
    // The newline after the last number leaves the cursor on the bottom row, so 200000 stands one
    // row above it. The numbers and their newlines make 1,288,895 bytes.
    EXPECT_EQ(r.out[kRows - 2], padded("200000")) << screen_text(r);
    EXPECT_EQ(r.err, line_gone("seq"));
}

// Takes ten seconds: the whole wait on a line where nothing happens.
TEST_F(ConnectTest, SlowTenSecondIdleRunUsesLittleProcessorTime)
{
    // No shell splits these arguments, so "exec:sleep 30" needs no quotes. The sleep outlasts the
    // wait, which makes the wait end the run.
    const MeasuredRun run = run_measured({"connect", "--com1", "exec:sleep 30", "--wait", "10"});
    EXPECT_EQ(run.result.status, 0);
    // Without this lower bound a run that stopped early would pass the processor time check for
    // having done nothing.
    EXPECT_GT(run.seconds, 9.5);
    EXPECT_LT(run.cpu_seconds, 0.2);
}

TEST_F(ConnectTest, PortThatCannotBeOpenedShowsItsBox)
{
    struct Case {
        const char* args;
        const char* box;
    };
    // The box names the port that is selected, COM2 once port=2 is set. Its line break is printed
    // as the four characters \x0a, so the box stays on one line of stderr.
    const Case cases[] = {
        {"--com1 /nonexistent/tty",
         "box ZEM: Unable to Open Port 'COM1' (e)\\x0a/nonexistent/tty: No such file or directory\n"},
        {"--set port=2 --com2 /nonexistent/tty",
         "box ZEM: Unable to Open Port 'COM2' (e)\\x0a/nonexistent/tty: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        CliResult r = run("connect " + std::string(c.args));
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(r.out.empty()) << c.args;
        EXPECT_EQ(r.err, c.box) << c.args;
    }
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Going on from at + 1 counts overlapping matches too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(ConnectTest, LogOptionLogsAsFileLogFileDoesAndKeepsAnExistingLog)
{
    const std::string line = " --com1 'exec:printf hello' --wait 5";
    // No newline at the end, so appended output follows directly and a truncated log would show up
    // as a bare "hello".
    make_file("session.log", "old|");
    CliResult r = connect("--log session.log" + line);
    EXPECT_EQ(file_text("session.log"), "old|hello");
    EXPECT_EQ(r.err, line_gone("printf"));

    // /dev/full can be opened but every write to it fails. The box must come once, and connect()
    // still expects status 0, so a failing log does not fail the run.
    r = connect("--log /dev/full" + line);
    EXPECT_EQ(count(r.err, "box ZEM: Error Writing Log File!\n"), 1u) << r.err;

    ASSERT_EQ(symlink("session.log", "linked.log"), 0);
    r = run("connect --log linked.log" + line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "box ZEM: Unable to Open Log File!\n");
    // Still a single "hello": nothing was written through the link to its target.
    EXPECT_EQ(file_text("session.log"), "old|hello");
}

TEST_F(ConnectTest, LogWithTimestampsPutsTheLocalTimeBeforeEachLine)
{
    // The command's terminal makes its LF a CR LF.
    connect("--log stamped.log --set log_timestamps=on --com1 \"exec:printf 'one\\ntwo'\" --wait 5");
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    // regex_match must cover the whole file, so a stamp after "two" or a missing carriage return
    // fails.
    EXPECT_TRUE(std::regex_match(file_text("stamped.log"), std::regex(stamp + "one\r\n" + stamp + "two")))
        << file_text("stamped.log");
}

TEST_F(ConnectTest, BadOptionsGiveOneLineAndStatus2)
{
    const char* cases[] = {
        "connect --bogus",        "connect --wait x", "connect --wait -1",
        "connect --wait 5s",      "connect --wait",   "connect --com1",
        "connect --set baud",     "connect --config missing.vt --com1 'exec:true'",
        "connect --log",
    };
    for (const char* args : cases) {
        CliResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(r.err.rfind("zem-cli connect: ", 0), 0u) << args << ": " << r.err;
        EXPECT_EQ(split_lines(r.err).size(), 1u) << args << ": " << r.err;
    }
}

}  // namespace
}  // namespace zem::test
