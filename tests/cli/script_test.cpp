// zem-cli script: login scripts against the modem simulator's host over a
// real pseudo-terminal, run as a user runs them.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_run.h"

namespace zem::test {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Every script first dials the simulator itself and waits for the call.
constexpr const char* kDial = "type \"ATDT5551234^M\"\nwait 5 \"CONNECT\"\n";
// Must equal the number of lines in kDial. The script's last line reports a line number counted
// over the whole file, so a body of five lines that runs to its end gives "script eof 7".
constexpr int kDialLines = 2;
// What kDial sends, with ^M turned into CR. The report's "sent" line covers the whole run, so the
// expected values start with these bytes.
const std::string kDialSent = "ATDT5551234\r";

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every line gets its line end, the last one too; an empty list gives an empty host file, for a
// host with no steps.
std::string joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The time of the first event that starts with the text, in the log's milliseconds.
long long sim_time_of(const std::string& event)
{
    // A log line is a number, a blank and the event, so the comparison starts after the first
    // blank and std::stoll stops there. Only the start of the event has to match: "host stream
    // 500" would also find "host stream 5000". The result is -1 when nothing matches.
    for (const std::string& line : split_lines(file_text("sim.log")))
        if (line.compare(line.find(' ') + 1, event.size(), event) == 0)
            return std::stoll(line);
    return -1;
}

bool sim_logged(const std::string& event)
{
    // Time 0 counts as logged; only the -1 for no match does not.
    return sim_time_of(event) >= 0;
}

// Each test writes a script and a list of host steps, runs zem-cli with the simulator as its line,
// and then looks at both sides: the report for what the terminal showed and sent and how the
// script ended, and sim.log for what the simulator received and when.
class ScriptCliTest : public CliTest {
protected:
    // Runs the script (after the dial) against modem_sim whose host takes
    // the steps once the call is up.
    static CliResult script(const std::string& body, const Lines& host, const std::string& options = "")
    {
        make_file("login.scr", kDial + body);
        make_file("host.txt", joined(host));
        // MODEM_SIM_PATH is a string literal that the compiler joins to its neighbours. The single
        // quotes keep the path as one word inside the exec: command, and the double quotes keep
        // the whole command as one argument.
        return run("script login.scr --com1 \"exec:'" MODEM_SIM_PATH
                   "' --log sim.log --dial 1@100 --host-file host.txt\" " +
                   options);
    }
    // What the terminal sent after its dial command.
    static std::string sent_after_dial(const CliResult& r)
    {
        return r.out.size() >= 2 ? r.out.end()[-3] : "";
    }
    // Without output this gives "", so the comparison fails with a message instead of reading an
    // empty vector.
    static std::string end_of(const CliResult& r) { return r.out.empty() ? "" : r.out.back(); }
    static std::string screen(const CliResult& r)
    {
        std::string text;
        // Also bounded by the size of the output, so it can be used in the message of a run that
        // printed too little.
        for (int row = 0; row < kRows && row < int(r.out.size()); ++row)
            text += r.out[row] + "\n";
        return text;
    }
};

TEST_F(ScriptCliTest, FullLoginDialogue)
{
    // The script waits for "password:" while the host sends "Password:", so this also needs the
    // match to ignore case. The host's expect steps hold back the next prompt until the answer has
    // come.
    CliResult r = script("wait 5 \"login:\"\n"
                         "type \"guest^M\"\n"
                         "wait 5 \"password:\"\n"
                         "type \"secret^M\"\n"
                         "wait 5 \"$ \"\n",
                         {"send:\\r\\nWelcome to the host\\r\\nlogin: ", "expect:guest\\r", "send:\\r\\nPassword: ",
                          "expect:secret\\r", "send:\\r\\nLast login: never\\r\\n$ "});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(end_of(r), "script eof " + std::to_string(kDialLines + 5));
    EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent + "guest\rsecret\r"));
    const std::string shown = screen(r);
    for (const char* text : {"CONNECT", "Welcome to the host", "login:", "Password:", "Last login: never", "$"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " not on the screen:\n" << shown;
    // The log writes a CR as a backslash and an r, hence the doubled backslash here.
    EXPECT_TRUE(sim_logged("host heard guest\\r"));
    EXPECT_TRUE(sim_logged("host heard secret\\r"));
}

TEST_F(ScriptCliTest, ModemDialThatConnectsRunsTheLoginScript)
{
    // No kDial in this script: the dial command makes the call itself from the phone setting, and
    // the login script starts on a line that is already connected.
    make_file("login.scr", "wait 5 \"name?\"\ntype \"guest^M\"\nwait 5 \"$ \"\n");
    make_file("host.txt", joined({"send:\\r\\nName? ", "expect:guest\\r", "send:\\r\\nhello guest\\r\\n$ "}));
    CliResult r = run("dial --set phone=5551234 --set login=login.scr --com1 \"exec:'" MODEM_SIM_PATH
                      "' --log sim.log --dial 1@1000 --host-file host.txt\"");
    EXPECT_EQ(r.status, 0);
    // Searches for a box rather than asking for an empty stderr, so other lines there do not fail
    // the test.
    EXPECT_EQ(r.err.find("box "), std::string::npos) << r.err;
    EXPECT_TRUE(sim_logged("host heard guest\\r"));
    EXPECT_NE(screen(r).find("hello guest"), std::string::npos) << screen(r);
}

TEST_F(ScriptCliTest, PromptThatNeverComesTimesOutWithItsBox)
{
    CliResult r = script("wait 2 \"login:\"\ntype \"late\"\n", {"send:\\r\\nUser name: "}, "--times");
    // With --times a line starts with "+", the milliseconds and a blank. The number is cut out and
    // checked as a lower bound, since its exact value varies, and the rest is compared exactly.
    const std::size_t space = r.err.find(' ');
    ASSERT_TRUE(r.err.starts_with("+") && space != std::string::npos) << r.err;
    EXPECT_GE(std::stoi(r.err.substr(1, space - 1)), 2000) << r.err;
    EXPECT_EQ(r.err.substr(space + 1), "box ZEM: 'Wait' Timeout on 'login:'\n");
    EXPECT_EQ(end_of(r), "script failure " + std::to_string(kDialLines + 1));
    EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent));
}

TEST_F(ScriptCliTest, SeverityContinueWithIfErrGoto)
{
    // Under severity continue the timeout shows no box and only sets the error that if_err_goto
    // tests, so "never" is skipped. The second wait succeeds and must clear that error: otherwise
    // the last line would jump back to :other and send "alt" again.
    CliResult r = script("severity continue\n"
                         "wait 1 \"login:\"\n"
                         "if_err_goto other\n"
                         "type \"never^M\"\n"
                         ":other\n"
                         "type \"alt^M\"\n"
                         "wait 3 \"ok\"\n"
                         "if_err_goto other\n",
                         {"send:\\r\\nUser name: ", "expect:alt\\r", "send:ok\\r\\n"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(end_of(r), "script eof " + std::to_string(kDialLines + 8));
    EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent + "alt\r"));
}

TEST_F(ScriptCliTest, LoopSendsUntilThePromptComes)
{
    // The loop's text is empty, yet each round sends a CR. The host answers after the third, so
    // three CRs come before "u" and not five.
    CliResult r = script("loop 5 \"\" 1 \"login:\"\ntype \"u^M\"\n", {"expect:\\r\\r\\r", "send:\\r\\nlogin: "});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(end_of(r), "script eof " + std::to_string(kDialLines + 2));
    EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent + "\r\r\ru\r"));
}

TEST_F(ScriptCliTest, TypeSendsCaretsAsControlCharacters)
{
    // ^M, ^[ and ^^ become 0d, 1b and 1e, while ^? and a caret at the end of the text send
    // nothing. The second type has no closing quote and still sends its f.
    CliResult r = script("type \"a^mb^[c^^d^?e^\"\ntype \"f^\ntype \"^@^_\"\n", {"echo:off"});
    EXPECT_EQ(r.err, "");
    // The last two bytes are added as hex digits because a NUL inside a C literal would end the
    // string early. The literal is split where a c or d would be read as part of the hex escape
    // before it.
    EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent + "a\rb\x1b" "c\x1e" "def") + "001f");
}

TEST_F(ScriptCliTest, GotoAndAMissingLabelUnderBothSeverities)
{
    struct Case {
        const char* body;
        const char* err;
        const char* end;
        const char* sent;
    };
    const Case cases[] = {
        {"goto :two\ntype \"1\"\n:TWO\ntype \"2\"\n", "", "eof 6", "2"},
        {"goto nowhere\ntype \"1\"\n", "box ZEM: Label 'nowhere' Not Found\n", "failure 3", ""},
        {"severity continue\ngoto nowhere\ntype \"1\"\n", "", "eof 5", "1"},
    };
    for (const Case& c : cases) {
        CliResult r = script(c.body, {});
        EXPECT_EQ(r.err, c.err) << c.body;
        EXPECT_EQ(end_of(r), std::string("script ") + c.end) << c.body;
        EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent + c.sent)) << c.body;
    }
}

TEST_F(ScriptCliTest, SyncWaitsUntilTheHostHasBeenQuiet)
{
    // The pause of 700 ms is shorter than the two seconds of quiet asked for, so the sync must
    // start counting again when the second stream comes.
    CliResult r = script("sync 2\ntype \"x^M\"\n", {"stream:3000", "pause:700", "stream:500"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(end_of(r), "script eof " + std::to_string(kDialLines + 2));
    const long long last_stream = sim_time_of("host stream 500");
    const long long typed = sim_time_of("data x");
    // An event that is missing gives -1, which would make the difference below meaningless.
    ASSERT_GE(last_stream, 0);
    ASSERT_GE(typed, 0);
    // Two seconds less 50 ms of slack.
    EXPECT_GE(typed - last_stream, 1950);
}

std::string clock_text(std::time_t t)
{
    const std::tm local = *std::localtime(&t);
    // Five characters and the terminating NUL fit. The hour and minute keep their leading zeros,
    // which sleepuntil requires: 7:30 is refused below.
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

TEST_F(ScriptCliTest, SleepUntilFormats)
{
    std::time_t now = std::time(nullptr);
    // Close to the end of a minute the clock could move on before the script reaches its
    // sleepuntil. Waiting six seconds from second 55 or later always lands in the next minute,
    // with most of it left.
    if (std::localtime(&now)->tm_sec >= 55) {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        now = std::time(nullptr);
    }
    struct Case {
        std::string body;
        const char* err;
        const char* end;
    };
    // The current minute ends the sleep at once. The other two fail differently: 7:30 lacks a
    // digit and is a wrong format, while 07:60 has the right form but no such minute exists.
    const Case cases[] = {
        {"sleepuntil " + clock_text(now) + "\ntype \"x\"\n", "", "eof 4"},
        {"sleepuntil 7:30\ntype \"x\"\n", "box ZEM: Invalid Data Format (sleep)\n", "failure 3"},
        {"sleepuntil 07:60\ntype \"x\"\n", "box ZEM: Invalid Time (sleep)\n", "failure 3"},
    };
    for (const Case& c : cases) {
        CliResult r = script(c.body, {});
        EXPECT_EQ(r.err, c.err) << c.body;
        EXPECT_EQ(end_of(r), std::string("script ") + c.end) << c.body;
    }
}

TEST_F(ScriptCliTest, EscapeStopsEachWaitAndTheScriptBetweenLines)
{
    struct Case {
        std::string body;
        const char* err;
        std::string end;
    };
    // Fifteen minutes ahead, far beyond the ten seconds allowed below, so only the key can end the
    // sleep.
    const std::string later = clock_text(std::time(nullptr) + 900);
    const Case cases[] = {
        {"wait 20 \"x\"\ntype \"Z\"\n", "box ZEM: Script Aborted!\n", "escape 3"},
        {"loop 3 \"s\" 20 \"x\"\ntype \"Z\"\n", "box ZEM: Script Aborted!\n", "escape 3"},
        {"sync 20\ntype \"Z\"\n", "box ZEM: Script Aborted!\n", "escape 3"},
        {"wait 20\ntype \"Z\"\n", "box ZEM: Script Aborted!\n", "escape 3"},
        {"sleepuntil " + later + "\ntype \"Z\"\n", "", "eof 4"},  // Escape ends only the sleep
    };
    for (const Case& c : cases) {
        const Clock::time_point start = Clock::now();
        CliResult r = script(c.body, {"send:busy\\r\\n", "pause:300", "send:still busy\\r\\n"}, "--press 1.5:esc --wait 0.5");
        // The waits would last twenty seconds or more by themselves, so a run under ten shows that
        // Escape ended them.
        EXPECT_LT(seconds_since(start), 10) << c.body;
        EXPECT_EQ(r.err, c.err) << c.body;
        EXPECT_EQ(end_of(r), "script " + c.end) << c.body;
        // The Z after the interrupted line must reach the host only where Escape ended the sleep
        // and the script went on to its end.
        EXPECT_EQ(sim_logged("data Z"), c.end.starts_with("eof")) << c.body;
    }
    // Pressed at the start, the key arrives while the first line runs.
    CliResult r = script("type \"Z\"\n", {}, "--press 0:esc");
    EXPECT_EQ(r.err, "box ZEM: Script Aborted!\n");
    EXPECT_EQ(end_of(r), "script escape 1");
}

TEST_F(ScriptCliTest, PromptSplitAcrossReadsAndTwoPromptsInOneRead)
{
    // The first prompt comes in two pieces 400 ms apart, so the match has to carry over between
    // reads. Later both prompts come in one piece: the wait for "login:" must leave what follows
    // it for the next wait, which would otherwise time out.
    CliResult r = script("wait 5 \"password:\"\n"
                         "type \"p1^M\"\n"
                         "wait 5 \"login:\"\n"
                         "type \"u^M\"\n"
                         "wait 3 \"password:\"\n"
                         "type \"p2^M\"\n",
                         {"send:Pass", "pause:400", "send:word: ", "expect:p1\\r", "send:\\r\\nlogin: password: "});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(end_of(r), "script eof " + std::to_string(kDialLines + 6));
    EXPECT_EQ(sent_after_dial(r), "sent " + hex(kDialSent + "p1\ru\rp2\r"));
}

TEST_F(ScriptCliTest, ALineThatGoesAwayStopsTheScriptAfterOneBox)
{
    CliResult r = script("wait 5 \"login:\"\ntype \"x\"\nwait 5 \"y\"\n", {"send:bye\\r\\n", "exit"});
    // One line on stderr means one box: neither the wait that was running nor the lines after it
    // may add a timeout box of their own.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err, "box ZEM: The line has closed: 'modem_sim' ended (exit status 0)\n");
    EXPECT_EQ(end_of(r), "script failure " + std::to_string(kDialLines + 1));
}

TEST_F(ScriptCliTest, NoLineNoFileAndBadOptions)
{
    struct Case {
        const char* args;
        int status;
        const char* err;
        const char* end;
    };
    // A null err or end is not checked. A script that cannot start still gives status 0 and tells
    // why in its last line, with line number 0 because no line ran; only wrong arguments give
    // status 2. The line end inside the first box is written as \x0a, which keeps each box on one
    // line.
    const Case cases[] = {
        {"script login.scr --com1 /nonexistent/tty",
         0, "box ZEM: Unable to Open Port 'COM1' (e)\\x0a/nonexistent/tty: No such file or directory\nbox ZEM: No Comm Port!\n",
         "script failure 0"},
        {"script missing.scr --com1 'exec:sleep 5'", 0, "box ZEM: Unable to Open missing.scr!\n", "script open_failed 0"},
        {"script '' --com1 'exec:sleep 5'", 0, "box ZEM: No Login File Specified!\n", "script no_login 0"},
        {"script", 2, "zem-cli script: which script? give its FILE\n", nullptr},
        {"script a.scr --press 1", 2, nullptr, nullptr},
        {"script a.scr --press x:esc", 2, nullptr, nullptr},
        {"script a.scr --key esc", 2, nullptr, nullptr},
        {"script a.scr b.scr", 2, nullptr, nullptr},
    };
    // The script exists, so the first case can fail only at its port.
    make_file("login.scr", "cr\n");
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        if (c.err) {
            EXPECT_EQ(r.err, c.err) << c.args;
        }
        if (c.end) {
            EXPECT_EQ(r.out.empty() ? "" : r.out.back(), c.end) << c.args;
        }
    }
}

// Takes eight seconds: a wait for a prompt that never comes.
TEST_F(ScriptCliTest, SlowWaitForAPromptUsesLittleProcessorTime)
{
    make_file("login.scr", std::string(kDial) + "wait 8 \"never\"\n");
    // The arguments are given as a list, one string each, so the exec: value needs no outer double
    // quotes here.
    const MeasuredRun run =
        run_measured({"script", "login.scr", "--com1", "exec:'" MODEM_SIM_PATH "' --dial 1@100", "--wait", "0"});
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, "box ZEM: 'Wait' Timeout on 'never'\n");
    EXPECT_GT(run.seconds, 7.5);
    // Elapsed time alone would not show a wait that polls without sleeping; the processor time
    // does, as such a loop would use seconds of it.
    EXPECT_LT(run.cpu_seconds, 0.2);
}

}  // namespace
}  // namespace zem::test
