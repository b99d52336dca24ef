// The waits of a login script on the simulated clock: their time-outs, long
// and across the clock's wrap, Escape in each, the keys typed meanwhile, and
// prompts as the host's reads bring them.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "script_fixture.h"

namespace zem::test {
namespace {

using Strings = std::vector<std::string>;

// run() returns a 32-bit count of milliseconds, so the expected length is reduced modulo 2^32
// before comparing. 99999999 seconds are 99999999000 ms and leave 1215751192; the two passes of
// the loop, 4294968000 ms each, leave 1408.
TEST_F(ScriptTest, TimeOutsOfEightDigitsRunTheirWholeLength)
{
    struct Case {
        const char* script;
        std::uint64_t ms;
    };
    const Case cases[] = {
        {"severity continue\nwait 99999999 \"x\"\n", 99999999000ull},
        {"severity continue\nwait 123456789 \"x\"\n", 12345678000ull},  // eight digits are taken
        {"wait 99999999\n", 99999999000ull},
        {"sync 99999999\n", 99999999000ull},
        {"severity continue\nloop 2 \"a\" 4294968 \"x\"\n", 2 * 4294968000ull},
    };
    for (const Case& c : cases) {
        const std::uint32_t took = run(c.script);
        EXPECT_EQ(took, std::uint32_t(c.ms)) << c.script;
        // The boxes are not cleared between cases: each run has to leave the list empty, the
        // time-outs under "severity continue" included.
        EXPECT_TRUE(boxes().empty()) << c.script;
    }
}

TEST_F(ScriptTest, WaitsTimeOutAndFindAcrossTheClocksWrap)
{
    // The clock wraps 1501 ms into the run, and the five-second deadline is then 3499, a smaller
    // number than the start. A plain "now >= deadline" would end the wait at once.
    clock_state.simulated_now = 0xFFFFFFFFu - 1500;
    std::uint32_t took = run("wait 5 \"x\"\n");
    EXPECT_EQ(took, 5000u);
    EXPECT_EQ(boxes(), Strings{"'Wait' Timeout on 'x'"});
    headless_ws.boxes.clear();
    clock_state.simulated_now = 0xFFFFFFFFu - 1500;
    // Due 1499 ms after the wrap, so the host's own deadline crosses it too. The 500 ms of slack
    // below leaves room for the host's 100 ms ticks.
    host_sends(3000, "x");
    took = run("wait 5 \"x\"\n");
    EXPECT_GE(took, 3000u);
    EXPECT_LT(took, 3500u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptTest, SyncWaitsForAQuietLineAndShowsWhatCame)
{
    // The two quiet seconds count from the last text received: "b" comes at 3000 ms, so sync ends
    // at about 5000 and not at 2000.
    host_sends(1000, "a");
    host_sends(3000, "b");
    press(2000, KeyName::character, 'k');
    std::uint32_t took = run("sync 2\ntype \"x\"\n");
    EXPECT_GE(took, 5000u);
    EXPECT_LT(took, 5500u);
    EXPECT_EQ(row_trimmed(0), "ab");
    EXPECT_EQ(sent(), "kx") << "keys typed during sync reach the host";
    // The steps of the first run are still listed but done, so the new host timer stops at its
    // first tick and the line stays quiet.
    took = run("sync\n");
    EXPECT_EQ(took, 5000u) << "five quiet seconds without a number";
}

TEST_F(ScriptTest, KeysTypedDuringAWaitReachTheHostAndBetweenLinesAreDropped)
{
    press(1000, KeyName::character, 'k');
    run("wait 2 \"x\"\n");
    EXPECT_EQ(sent(), "k");
    headless_ws.boxes.clear();
    mem_line.from_terminal.clear();
    // Posted before run(), so the key is already queued when the first line starts and falls in no
    // wait.
    post_key(KeyName::character, 'q');
    run("cr\n");
    EXPECT_EQ(sent(), "\r");
}

TEST_F(ScriptTest, EscapeStopsTheScriptInEachWaitAndBetweenLines)
{
    // Each would last ten seconds or more by itself, so an end before 1500 ms can only come from
    // the Escape at 1000.
    const char* const waits[] = {
        "wait 10 \"x\"\n",
        "loop 3 \"s\" 10 \"x\"\n",
        "sync 10\n",
        "wait 10\n",
    };
    for (const char* wait : waits) {
        headless_ws.boxes.clear();
        mem_line.from_terminal.clear();
        // Drops the steps already done for the previous wait; run() sets the start time again.
        timed_host = {};
        host_sends(500, "noise");
        press(1000, KeyName::esc);
        const std::uint32_t took = run(std::string(wait) + "type \"Z\"\n");
        EXPECT_GE(took, 1000u) << wait;
        EXPECT_LT(took, 1500u) << wait;
        EXPECT_EQ(boxes(), Strings{"Script Aborted!"}) << wait;
        EXPECT_EQ(sent().find('Z'), std::string::npos) << wait;
        EXPECT_EQ(login_script.end, ScriptEnd::escape) << wait;
    }
    headless_ws.boxes.clear();
    timed_host = {};
    post_key(KeyName::esc);
    run("type \"Z\"\n");
    EXPECT_EQ(boxes(), Strings{"Script Aborted!"});
    // The Escape was queued before the script began, so it stops before its first line is counted.
    EXPECT_EQ(login_script.line_counter, 0);
}

TEST_F(ScriptTest, PromptsSplitAcrossReadsAndTwoInOneRead)
{
    // Neither read holds the prompt alone: the match has to carry "Pass" over to the next read and
    // ignore case.
    host_sends(1000, "Pass");
    host_sends(2000, "word: ");
    std::uint32_t took = run("wait 5 \"password:\"\ntype \"p\"\n");
    EXPECT_GE(took, 2000u);
    EXPECT_LT(took, 2500u);
    EXPECT_EQ(sent(), "p");

    mem_line.from_terminal.clear();
    timed_host = {};
    // The first wait must stop right after "login:" and leave the rest of the read to the second.
    // If the rest were lost, the second wait would run its five seconds and show a time-out box.
    host_sends(1000, "login: password: ");
    took = run("wait 5 \"login:\"\ntype \"u\"\nwait 5 \"password:\"\ntype \"p\"\n");
    EXPECT_LT(took, 1500u);
    EXPECT_EQ(sent(), "up");
    EXPECT_TRUE(boxes().empty());
}

std::string clock_text(std::time_t t)
{
    // Copied at once, because localtime returns a buffer that its next call overwrites.
    const std::tm local = *std::localtime(&t);
    char text[8];
    // Both fields are padded to two digits, as sleepuntil demands: five past nine gives "09:05".
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

TEST_F(ScriptTest, SleepUntilWaitsForTheTimeOfDay)
{
    // Far enough from the minute's end that "now" is still now when the script runs.
    std::time_t now = std::time(nullptr);
    if (std::localtime(&now)->tm_sec >= 57) {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        now = std::time(nullptr);
    }
    std::uint32_t took = run("sleepuntil " + clock_text(now) + "\ntype \"a\"\n");
    EXPECT_LT(took, 1000u) << "the clock shows that minute already";
    // The target is the start of a minute, so the seconds already gone in this one are taken off
    // the two minutes: at 56 seconds past, 64 seconds remain.
    took = run("sleepuntil at " + clock_text(now + 120) + "\ntype \"b\"\n");
    EXPECT_GT(took, 60000u);
    EXPECT_LE(took, 120000u);
    took = run("sleepuntil " + clock_text(now - 120) + "\ntype \"c\"\n");
    // About two to three minutes less than a day; the bounds also hold for a day of 23 or 25 hours
    // when the clocks change.
    EXPECT_GT(took, 22u * 3600 * 1000) << "a time already past waits until tomorrow";
    EXPECT_LT(took, 25u * 3600 * 1000);
    press(1000, KeyName::esc);
    took = run("sleepuntil " + clock_text(now + 600) + "\ntype \"d\"\n");
    EXPECT_LT(took, 1500u) << "Escape ends the sleep and the script goes on";
    EXPECT_EQ(sent(), "abcd");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptTest, SleepUntilTakesExactlyHoursColonMinutes)
{
    // The first seven break the form of two digits, a colon and two digits, a trailing blank
    // included; the last three have the form but are out of range, and get the other message.
    struct Case {
        const char* argument;
        const char* box;
    };
    const Case cases[] = {
        {"1:30", "Invalid Data Format (sleep)"},
        {"12:3", "Invalid Data Format (sleep)"},
        {"1230:", "Invalid Data Format (sleep)"},
        {"12::0", "Invalid Data Format (sleep)"},
        {"12:300", "Invalid Data Format (sleep)"},
        {"12:30 ", "Invalid Data Format (sleep)"},
        {"12:3x", "Invalid Data Format (sleep)"},
        {"24:00", "Invalid Time (sleep)"},
        {"12:60", "Invalid Time (sleep)"},
        {"99:99", "Invalid Time (sleep)"},
    };
    for (const Case& c : cases) {
        headless_ws.boxes.clear();
        run(std::string("sleepuntil ") + c.argument + "\n");
        EXPECT_EQ(boxes(), Strings{c.box}) << c.argument;
    }
    headless_ws.boxes.clear();
    // Unlike the malformed times above, these words draw no box and the script goes on.
    run("sleepuntil no time\ntype \"x\"\n");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(sent(), "x");
}

}  // namespace
}  // namespace zem::test
