// The session log with log_timestamps: each line after the local time its
// first byte came, on a simulated wall clock.
#include <string>
#include <vector>

#include "comm/clock.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "support/local_time.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// 2027-01-01 12:34:56.789 local time.
std::int64_t new_year_noon_ms()
{
    // The log prints local time, so the starting point is built from local fields; the expected
    // stamps then hold in any time zone.
    return local_time_ms(2027, 1, 1, 12, 34, 56, 789);
}

// A block the host sent, the given milliseconds after the one before.
struct Read {
    // Counted from the block before, not from the start of the case, so the waits add up.
    int after_ms;
    std::string bytes;
};

// One run of the log: the blocks as they arrive, and the whole file they must leave.
struct StampCase {
    const char* what;
    bool stamps;
    std::vector<Read> reads;
    std::string log;
};

// In the split-line case, "hel" comes at 56.789, "lo" at 57.039 and "x" at 789 + 250 + 1211 = 2250
// ms past 12:34:56, which is 58.250. The first line keeps 56.789, because only its first byte
// counts.
const StampCase kCases[] = {
    {"off_keeps_the_bytes", false, {{0, "a\r\nb"}, {5, "c\n"}}, "a\r\nbc\n"},
    {"line_split_across_reads_has_its_first_time", true, {{0, "hel"}, {250, "lo\n"}, {1211, "x\n"}},
     "2027-01-01 12:34:56.789 hello\n2027-01-01 12:34:58.250 x\n"},
    {"cr_lf_is_one_end", true, {{0, "one\r\ntwo\r"}, {100, "\nthree\r\n"}},
     "2027-01-01 12:34:56.789 one\r\n2027-01-01 12:34:56.789 two\r\n2027-01-01 12:34:56.889 three\r\n"},
    {"lone_cr_ends_no_line", true, {{0, "50%\r"}, {100, "99%\r"}, {100, "done\n"}},
     "2027-01-01 12:34:56.789 50%\r99%\rdone\n"},
    {"line_that_never_ends", true, {{0, "prompt> "}, {60000, "typing"}, {3600000, " still"}},
     "2027-01-01 12:34:56.789 prompt> typing still"},
    {"empty_lines", true, {{0, "\n\n"}, {1, "\n"}},
     "2027-01-01 12:34:56.789 \n2027-01-01 12:34:56.789 \n2027-01-01 12:34:56.790 \n"},
};

class LogTimestampsTest : public TempDirTest {};

TEST_F(LogTimestampsTest, EachLineFollowsTheTimeOfItsFirstByte)
{
    for (const StampCase& c : kCases) {
        SCOPED_TRACE(c.what);
        settings.log_timestamps = c.stamps;
        clock_state.wall_simulated = true;
        clock_state.simulated_wall_ms = new_year_noon_ms();
        // Each case writes to a file of its own, so no text from an earlier case can mix in.
        session_log.file_name = std::string(c.what) + ".log";
        ASSERT_EQ(log_start(kNoWindow), 1);
        for (const Read& r : c.reads) {
            // The clock moves before the write, so a block's bytes are stamped with the time of
            // their own arrival.
            clock_state.simulated_wall_ms += r.after_ms;
            log_write(reinterpret_cast<const std::uint8_t*>(r.bytes.data()), int(r.bytes.size()));
        }
        // The file is compared only once the log is stopped, when nothing more can be written to
        // it.
        log_stop();
        EXPECT_EQ(file_text(session_log.file_name), c.log);
    }
}

// A log stopped in the middle of a line leaves the next log its first time.
TEST_F(LogTimestampsTest, NextLogStampsItsFirstLine)
{
    settings.log_timestamps = true;
    clock_state.wall_simulated = true;
    clock_state.simulated_wall_ms = new_year_noon_ms();
    session_log.file_name = "first.log";
    ASSERT_EQ(log_start(kNoWindow), 1);
    log_write(reinterpret_cast<const std::uint8_t*>("half"), 4);
    log_stop();
    // "half" had no line end. If the log still counted itself as inside that line, "next" would
    // come out without a stamp; instead it gets 56.789 + 1.000 = 57.789.
    clock_state.simulated_wall_ms += 1000;
    session_log.file_name = "second.log";
    ASSERT_EQ(log_start(kNoWindow), 1);
    log_write(reinterpret_cast<const std::uint8_t*>("next\n"), 5);
    log_stop();
    EXPECT_EQ(file_text("second.log"), "2027-01-01 12:34:57.789 next\n");
}

}  // namespace
}  // namespace zem::test
