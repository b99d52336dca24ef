// zem-cli dial against modem_sim on an exec: line, run as a user runs it.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_run.h"

namespace zem::test {
namespace {

using Strings = std::vector<std::string>;

// The tests subtract these times from one another, even across a restart of the modem, so the
// milliseconds must count on one clock for the whole log.
struct SimEvent {
    std::uint64_t ms = 0;
    std::string text;
};

// The simulator's log: "MS EVENT" a line.
std::vector<SimEvent> sim_log(const std::string& prefix = "")
{
    // The log is read from the current directory. A file that can't be opened gives an empty list,
    // which looks the same as a modem that logged nothing.
    std::vector<SimEvent> out;
    std::ifstream in("sim.log");
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        // The split is at the first space, so the text keeps its own: "1200 dial tone 5551234"
        // gives 1200 and "dial tone 5551234". A first word that doesn't start with a number makes
        // stoull throw.
        SimEvent e{std::stoull(line.substr(0, space)), line.substr(space + 1)};
        // The rfind at position 0 asks whether the text starts with the prefix. The empty default
        // matches every event, and "dial " takes in "dial tone", "dial pulse" and "dial aborted"
        // alike, so a test that counts dials passes the longer "dial tone".
        if (e.text.rfind(prefix, 0) == 0)
            out.push_back(e);
    }
    return out;
}

// Drops the times, so that a test can compare the order and wording of events without depending on
// how long each took.
Strings texts(const std::vector<SimEvent>& events)
{
    Strings out;
    for (const SimEvent& e : events)
        out.push_back(e.text);
    return out;
}

// The lines after the report: "dial R", "line_connected B", "baud N".
Strings outcome(const CliResult& r)
{
    // Output too short to hold a report gives an empty list, because begin() + kReportLines would
    // otherwise point past the end.
    if (r.out.size() < std::size_t(kReportLines))
        return {};
    return Strings(r.out.begin() + kReportLines, r.out.end());
}

// The "sent" line is the last but one of the report: "sent " and then, in hex, the bytes that went
// to the modem. Output without a whole report gives "".
std::string sent(const CliResult& r)
{
    return r.out.size() >= std::size_t(kReportLines) ? r.out[kReportLines - 2] : "";
}

// Standard error with --times: each event's milliseconds and text.
std::vector<std::pair<unsigned, std::string>> timed_events(const CliResult& r)
{
    std::vector<std::pair<unsigned, std::string>> out;
    for (const std::string& line : split_lines(r.err)) {
        const std::size_t space = line.find(' ');
        // With --times an event reads "+2010 status Dialing...". Lines without the plus sign or
        // without a space are passed over, so the indexes used by the tests count timed events,
        // not lines of standard error.
        if (line.empty() || line[0] != '+' || space == std::string::npos)
            continue;
        // The number runs from after the plus sign up to the space, hence the length space - 1: in
        // "+2010 status" the space is at 5 and four digits are taken.
        out.emplace_back(unsigned(std::stoul(line.substr(1, space - 1))), line.substr(space + 1));
    }
    return out;
}

// The screen rows open the output, ahead of the rest of the report. Each is closed with a newline,
// so a search can't match text that runs from one row into the next, and short output gives just
// the rows there are.
std::string screen_text(const CliResult& r)
{
    std::string text;
    for (int row = 0; row < kRows && row < int(r.out.size()); ++row)
        text += r.out[row] + "\n";
    return text;
}

class DialCliTest : public CliTest {
protected:
    // The whole option stands in double quotes and the simulator's path in single quotes inside
    // them. So sim_args may use single quotes, as --host does, but a double quote would end the
    // option early.
    static std::string line(const std::string& sim_args)
    {
        return "--com1 \"exec:'" MODEM_SIM_PATH "' --log sim.log --state sim.state " + sim_args + "\"";
    }
    // A dial of 5551234 on the simulator with its options, then zem-cli's.
    static CliResult dial(const std::string& sim_args, const std::string& args = "")
    {
        // The caller's args come last, after --wait 0, so a test that needs the line open longer
        // adds its own --wait behind it.
        CliResult r = run("dial " + line(sim_args) + " --set phone=5551234 --wait 0 " + args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Three lines at least must follow the report: "dial", "line_connected" and "baud". These
        // checks don't stop the test, so the result is returned even when one fails.
        EXPECT_GE(r.out.size(), std::size_t(kReportLines + 3)) << r.err;
        return r;
    }
};

TEST_F(DialCliTest, ConnectsAtOnceAndTheHostSpeaks)
{
    CliResult r = dial("--dial 10 --host 'send:\\r\\nlogin: '", "--set baud=1200 --wait 1");
    // The speed starts at 1200 and the modem answers 2400, so the last line proves that zem-cli
    // took its speed from the result.
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "line_connected 1", "baud 2400"}));
    EXPECT_EQ(r.err, "status Initializing...\nstatus Dialing...\nstatus Connected at 2400 Baud\n");
    EXPECT_EQ(texts(sim_log("command")), (Strings{"command AT V0", "command ATDT5551234"}));
    EXPECT_EQ(texts(sim_log("connect")), Strings{"connect 2400"});
    EXPECT_NE(screen_text(r).find("login:"), std::string::npos) << screen_text(r);
    // The carriage returns don't show in the simulator's log of commands, so the exact bytes are
    // checked here.
    EXPECT_EQ(sent(r), "sent " + hex("AT V0\rATDT5551234\r"));
}

// The modem starts late, after the init string came while its terminal was
// still cooked (echoed, CR turned into LF): it still takes the command.
TEST_F(DialCliTest, ModemThatStartsLateStillTakesTheInitString)
{
    CliResult r = run("dial --com1 \"exec:sleep 0.3; exec '" MODEM_SIM_PATH "' --log sim.log --dial 1\" "
                      "--set phone=5551234 --wait 0");
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "line_connected 1", "baud 2400"})) << r.err;
    EXPECT_EQ(texts(sim_log("command")), (Strings{"command AT V0", "command ATDT5551234"}));
}

struct ResultCase {
    // This becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* dial;  // the simulator's outcome
    // Empty leaves the init option unset, and the default AT V0 goes out. The ATZ^M rows send no
    // V0 and take their results as words.
    const char* init;
    unsigned baud_before;
    // Stands for both the "dial" and the "line_connected" line: 1 for a call that is up, 0 for one
    // that failed.
    int result;
    const char* box;
    unsigned baud_after;
};

// The speeds before and after are chosen to show whether a result changes them. Code 10 raises
// 1200 to 2400 and code 5 lowers 2400 to 1200, while 11 and 12 leave the speed alone. In words,
// CONNECT 9600/ARQ does set 9600. A row with result 0 names its box, and a row with result 1 has
// none.
const ResultCase kResultCases[] = {
    {"ok", "0", "", 2400, 1, "", 2400},
    {"connect", "1", "", 1200, 1, "", 1200},
    {"ring", "2", "", 2400, 1, "", 2400},
    {"no_carrier", "3", "", 2400, 0, "Dialing Abandoned!", 2400},
    {"error", "4", "", 2400, 0, "Dialing Abandoned!", 2400},
    {"connect_1200", "5", "", 2400, 1, "", 1200},
    {"no_dialtone", "6", "", 2400, 0, "No Dial Tone!", 2400},
    {"busy", "7", "", 2400, 0, "Dialing Abandoned!", 2400},
    {"no_answer", "8", "", 2400, 0, "Dialing Abandoned!", 2400},
    {"connect_2400", "10", "", 1200, 1, "", 2400},
    {"connect_4800", "11", "", 1200, 1, "", 1200},
    {"connect_9600", "12", "", 2400, 1, "", 2400},
    {"verbal_connect_2400", "10", "ATZ^M", 1200, 1, "", 2400},
    {"verbal_connect_9600_arq", "12:CONNECT 9600/ARQ", "ATZ^M", 2400, 1, "", 9600},
    {"verbal_connect", "1", "ATZ^M", 1200, 1, "", 1200},
    {"verbal_busy", "7", "ATZ^M", 2400, 0, "Dialing Abandoned!", 2400},
    {"verbal_no_dial_tone", "6:NO DIAL TONE", "ATZ^M", 2400, 0, "No Dial Tone!", 2400},
};

class ResultCodeTest : public DialCliTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultCodeTest, EachResultHasItsAction)
{
    const ResultCase& c = GetParam();
    std::string args = "--set dialmax=1 --set baud=" + std::to_string(c.baud_before);
    if (*c.init)
        args += " --set 'init=" + std::string(c.init) + "'";
    // The single quotes keep an outcome with spaces, such as 6:NO DIAL TONE, in one argument; @700
    // holds the result back 700 ms.
    CliResult r = dial(std::string("--dial '") + c.dial + "@700'", args);
    EXPECT_EQ(outcome(r), (Strings{"dial " + std::to_string(c.result), "line_connected " + std::to_string(c.result),
                                   "baud " + std::to_string(c.baud_after)}));
    const std::string box = *c.box ? std::string("box ZEM: ") + c.box + "\n" : "";
    // A row gives either this status or a box, never both, so joining the two in a fixed order
    // below is enough.
    const std::string last = c.result == 1 ? "status Connected at " + std::to_string(c.baud_after) + " Baud\n" : "";
    EXPECT_EQ(r.err, "status Initializing...\nstatus Dialing...\n" + last + box);
    // After a failed dial the modem is told to stop.
    EXPECT_EQ(sent(r).ends_with("0d0d0d0d0d"), c.result == 0) << sent(r);
    // With dialmax=1 even a busy or unanswered call must not be dialled again.
    EXPECT_EQ(sim_log("dial tone").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Codes, ResultCodeTest, ::testing::ValuesIn(kResultCases),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

// One init, two dials about ten seconds apart.
TEST_F(DialCliTest, BusyThenConnectsOnTheRetry)
{
    // The first dial is answered busy after 2000 ms, and the second connects.
    CliResult r = dial("--dial 7@2000,1", "--set dialmax=3 --times");
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "line_connected 1", "baud 2400"}));
    EXPECT_EQ(texts(sim_log("command")), (Strings{"command AT V0", "command ATDT5551234", "command ATDT5551234"}));
    const std::vector<SimEvent> dials = sim_log("dial tone");
    ASSERT_EQ(dials.size(), 2u);
    // The busy result takes 2000 ms and the retry wait 10000, so 12000 is the least the gap can
    // be. The upper bound leaves three seconds for everything else.
    EXPECT_GE(dials[1].ms - dials[0].ms, 12000u);
    EXPECT_LT(dials[1].ms - dials[0].ms, 15000u);
    const auto events = timed_events(r);
    // Initializing, Dialing, Waiting to Retry, Dialing, Connected: the assertion stops the test
    // before the indexes below could run past a shorter list.
    ASSERT_EQ(events.size(), 5u) << r.err;
    EXPECT_EQ(events[2].second, "status Waiting to Retry...");
    EXPECT_EQ(events[3].second, "status Dialing...");
    EXPECT_GE(events[3].first - events[2].first, 10000u);
    EXPECT_LT(events[3].first - events[2].first, 12000u);
    EXPECT_EQ(events[4].second, "status Connected at 2400 Baud");
}

TEST_F(DialCliTest, AbandonedAfterDialMax)
{
    CliResult r = dial("--dial 3@700", "--set dialmax=2");
    EXPECT_EQ(outcome(r), (Strings{"dial 0", "line_connected 0", "baud 2400"}));
    EXPECT_EQ(sim_log("dial tone").size(), 2u);
    // The retry wait shows between the two dials but not after the last one, and the box comes
    // once, not per dial.
    EXPECT_EQ(r.err, "status Initializing...\nstatus Dialing...\nstatus Waiting to Retry...\nstatus Dialing...\n"
                     "box ZEM: Dialing Abandoned!\n");
}

// Cancel, Escape, the space bar and a click, in the result wait and in the
// retry wait: no box, the dialog closes with 0, the modem is told to stop.
struct StopCase {
    const char* name;
    // Seconds, a colon and the key. The busy result takes 3000 ms, so a press at 2 finds the modem
    // still dialling and one at 6 falls in the ten-second retry wait that follows.
    const char* press;
    bool modem_dialling;  // still dialling when it comes
};

const StopCase kStopCases[] = {
    {"cancel_waiting", "2:cancel", true},   {"esc_waiting", "2:esc", true},
    {"space_waiting", "2:space", true},     {"click_waiting", "2:click", true},
    {"cancel_retrying", "6:cancel", false}, {"esc_retrying", "6:esc", false},
    {"space_retrying", "6:space", false},   {"click_retrying", "6:click", false},
};

class StopTest : public DialCliTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, UserStopsTheDial)
{
    const StopCase& c = GetParam();
    // The line stays open a moment for the modem to hear the carriage returns.
    CliResult r = dial("--dial 7@3000", std::string("--set dialmax=5 --times --wait 0.5 --press ") + c.press);
    EXPECT_EQ(outcome(r), (Strings{"dial 0", "line_connected 0", "baud 2400"}));
    EXPECT_EQ(r.err.find("box "), std::string::npos) << r.err;
    // dialmax=5 would allow four more dials, so a single tone shows that the press ended the
    // retries as well.
    EXPECT_EQ(sim_log("dial tone").size(), 1u);
    // The simulator logs an abort when the carriage returns reach it in mid-dial. In the retry
    // wait it has already given its result, so there is nothing to abort, though the returns are
    // still sent.
    EXPECT_EQ(sim_log("dial aborted").size(), c.modem_dialling ? 1u : 0u);
    EXPECT_TRUE(sent(r).ends_with("0d0d0d0d0d")) << sent(r);
    const auto events = timed_events(r);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().second, c.modem_dialling ? "status Dialing..." : "status Waiting to Retry...");
}

INSTANTIATE_TEST_SUITE_P(Presses, StopTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(DialCliTest, GoAgainWhileDiallingDoesNothing)
{
    // Both presses fall within the 3000 ms before the result. A second dial would show as a second
    // tone.
    CliResult r = dial("--dial 1@3000", "--press 1:go --press 2:go");
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "line_connected 1", "baud 2400"}));
    EXPECT_EQ(sim_log("dial tone").size(), 1u);
}

TEST_F(DialCliTest, NumberFilterPrefixSuffixAndPulse)
{
    struct Case {
        const char* args;
        const char* command;
        const char* dial;
    };
    // The first row loses its brackets, spaces, hyphen and x; the second keeps the comma, W, * and
    // #. In the third the prefix replaces the whole ATDT, and its DP makes the simulator log a
    // pulse dial.
    const Case cases[] = {
        {"--number '(555) 123-4567 x'", "command ATDT5551234567", "dial tone 5551234567"},
        {"--number '9,W555*1#' --set dialmethod=pulse", "command ATDP9,W555*1#", "dial pulse 9,W555*1#"},
        {"--set dialprefix=ATX1DP --set 'dialsuffix=W9^M'", "command ATX1DP5551234W9", "dial pulse 5551234W9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CliResult r = dial("--dial 1@2000", c.args);
        EXPECT_EQ(outcome(r)[0], "dial 1");
        // The init string is a command too, so the dial is looked for as the last one.
        EXPECT_EQ(texts(sim_log("command")).back(), c.command);
        EXPECT_EQ(texts(sim_log("dial ")).back(), c.dial);
    }
}

TEST_F(DialCliTest, CustomInitStringAndInitSentOnce)
{
    CliResult r = dial("--dial 0", "--set 'init=ATZ^MAT E0 V0^M' --then dial");
    // Each dial adds a "dial" line, while the line's state and speed are reported once, after the
    // last command.
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "dial 1", "line_connected 1", "baud 2400"}));
    EXPECT_EQ(texts(sim_log("command")),
              (Strings{"command ATZ", "command AT E0 V0", "command ATDT5551234", "command ATDT5551234"}));
}

TEST_F(DialCliTest, SoftwareHangupEscapesWithGuardSilence)
{
    CliResult r = dial("--dial 1", "--set hangup=software --then hangup");
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "line_connected 0", "baud 2400"}));
    const std::vector<SimEvent> connected = sim_log("connect");
    const std::vector<SimEvent> escape_data = sim_log("data +++");
    const std::vector<SimEvent> escape = sim_log("escape");
    ASSERT_EQ(connected.size(), 1u);
    ASSERT_EQ(escape_data.size(), 1u);
    ASSERT_EQ(escape.size(), 1u);
    // The guard silence is needed on both sides of the +++: at least a second after the connect
    // before it is sent, and another before the modem accepts the escape. ATH can count as a
    // command only after that.
    EXPECT_GE(escape_data[0].ms - connected[0].ms, 1000u);
    EXPECT_GE(escape[0].ms - escape_data[0].ms, 1000u);
    EXPECT_EQ(texts(sim_log("command")).back(), "command ATH");
    EXPECT_EQ(texts(sim_log("hangup")), Strings{"hangup ath"});
}

// Dropping DTR closes the line; the modem opened again a second later keeps
// its settings, so the second dial, with no init string, still reads as numeric.
TEST_F(DialCliTest, HardwareHangupReopensTheLineAndTheModemKeepsItsSettings)
{
    CliResult r = dial("--dial 1", "--set hangup=hardware --then hangup --then dial");
    EXPECT_EQ(outcome(r), (Strings{"dial 1", "dial 1", "line_connected 1", "baud 2400"}));
    const std::vector<SimEvent> closed = sim_log("line closed");
    const std::vector<SimEvent> starts = sim_log("start");
    ASSERT_EQ(starts.size(), 2u);
    // The line may close again when the run ends, so more than one closing is allowed and the
    // first is the one timed.
    ASSERT_GE(closed.size(), 1u);
    EXPECT_GE(starts[1].ms - closed[0].ms, 900u);
    EXPECT_LT(starts[1].ms - closed[0].ms, 3000u);
    EXPECT_EQ(texts(sim_log("command")), (Strings{"command AT V0", "command ATDT5551234", "command ATDT5551234"}));
}

// Exit on a call asks first. Yes: the port closes (dropping DTR) and nothing
// more runs; No: the next command, a hardware hang-up, opens the line again
// (and the polling after it starts the modem there).
TEST_F(DialCliTest, ExitOnACallAsks)
{
    for (const char* answer : {"yes", "no"}) {
        SCOPED_TRACE(answer);
        // The wait of 2 seconds comes after the hang-up and gives the reopened line time to start
        // its modem, which the "no" case counts.
        CliResult r = dial("--dial 1", std::string("--set hangup=hardware --then exit --then hangup --wait 2 --answer ") +
                                           answer);
        // The first place of the question must also be that of the last "box ", so no other box
        // may follow it.
        EXPECT_EQ(r.err.find("box ZEM: OK to Break Connection?\n"), r.err.rfind("box ")) << r.err;
        EXPECT_EQ(sim_log("start").size(), std::string(answer) == "yes" ? 1u : 2u);
        EXPECT_EQ(sim_log("line closed").size(), std::string(answer) == "yes" ? 1u : 2u);
        // The counts above cover the whole log, so the "no" run must not find the events of the
        // "yes" run in it.
        std::remove("sim.log");
    }
}

TEST_F(DialCliTest, NoPortIsTwoBoxesAndNoDial)
{
    CliResult r = run("dial --com1 /nonexistent/tty --set phone=5551234 --wait 0");
    EXPECT_EQ(r.status, 0);
    // The line break inside the box is printed as \x0a, which keeps each box on one line of
    // standard error.
    EXPECT_EQ(r.err, "box ZEM: Unable to Open Port 'COM1' (e)\\x0a/nonexistent/tty: No such file or directory\n"
                     "box ZEM: No Comm Port!\n");
    EXPECT_EQ(outcome(r), (Strings{"dial 0", "line_connected 0", "baud 2400"}));
}

// The line goes away while the dialer waits: one box from the line, none
// from the dialer, and the dial ends at once.
TEST_F(DialCliTest, LineThatGoesAwayEndsTheDialAfterOneBox)
{
    // The line's program ends after 2 seconds while dialwait allows 30, so an end before 6000 ms
    // can't come from the result wait running out.
    CliResult r = run("dial --com1 'exec:sleep 2' --set phone=5551234 --set dialwait=30 --wait 0 --times");
    EXPECT_EQ(r.status, 0);
    const auto events = timed_events(r);
    ASSERT_EQ(events.size(), 3u) << r.err;
    EXPECT_EQ(events[2].second, "box ZEM: The line has closed: 'sleep' ended (exit status 0)");
    EXPECT_LT(events[2].first, 6000u);
    EXPECT_EQ(outcome(r), (Strings{"dial 0", "line_connected 0", "baud 2400"}));
}

TEST_F(DialCliTest, BadOptionsGiveOneLineAndStatus2)
{
    // Covers an unknown option, values of the wrong form or out of range, unknown words, and
    // options whose value is absent.
    const char* cases[] = {
        "dial --bogus",          "dial --press 1",       "dial --press x:cancel", "dial --press 1:kick",
        "dial --then sleep",     "dial --answer maybe",  "dial --wait -1",        "dial --number",
        "dial --key a",          "dial --com1",
    };
    for (const char* args : cases) {
        // Status 2 is for a command line that can't be used; a dial that merely fails, as with no
        // port, still ends with 0.
        CliResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(r.err.rfind("zem-cli dial: ", 0), 0u) << args << ": " << r.err;
        EXPECT_EQ(split_lines(r.err).size(), 1u) << args << ": " << r.err;
    }
}

// Takes about seventeen seconds: a silent modem, the whole result wait.
TEST_F(DialCliTest, SlowSilentModemTimesOutOnLittleProcessorTime)
{
    // The arguments go as a list here, so the double quotes that line() adds are left out and only
    // those around the path remain.
    const std::string spec = "exec:'" MODEM_SIM_PATH "' --log sim.log --dial silent";
    const MeasuredRun run = run_measured({"dial", "--com1", spec, "--set", "phone=5551234", "--set", "dialwait=15",
                                          "--set", "dialmax=1", "--wait", "0", "--times"});
    const CliResult& r = run.result;
    EXPECT_EQ(r.status, 0);
    const auto events = timed_events(r);
    ASSERT_EQ(events.size(), 3u) << r.err;
    EXPECT_EQ(events[1].second, "status Dialing...");
    EXPECT_EQ(events[2].second, "box ZEM: Dialing Abandoned!");
    EXPECT_GE(events[2].first - events[1].first, 15000u);
    // When the wait runs out the modem is still dialling, so the dialer must also tell it to stop,
    // and does so once.
    EXPECT_EQ(texts(sim_log("dial aborted")), Strings{"dial aborted"});
    // As the other idle runs: a wait that spun would cost seconds here.
    EXPECT_LT(run.cpu_seconds, 0.2);
}

}  // namespace
}  // namespace zem::test
