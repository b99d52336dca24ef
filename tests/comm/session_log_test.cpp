/*
 * Checks what a session log leaves on disk and which boxes the user sees, from start to stop. The
 * calls share the global session_log, while headless_ws answers and records the boxes. File
 * content is compared after log_stop, because blocks are gathered and may not have been written
 * before it. A write that fails during the stop is told by the next log_service.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/clock.h"
#include "comm/session_log.h"
#include "support/temp_dir.h"
#include "support/write_calls.h"
#include "shell/ws_headless.h"

namespace zem::test {
namespace {

constexpr const char* kQuestion = "OK to Lose Existing Log Data?";
constexpr const char* kUnable = "Unable to Open Log File!";
// LogStartTest creates no window for this handle; it only has to come back as the owner of each
// box.
constexpr Hwnd kOwner = 7;

// The length is passed along, so a NUL inside a block does not cut it short.
void write_log(const std::string& bytes)
{
    log_write(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

struct StartCase {
    const char* what;
    mode_t existing_mode;  // 0: no log yet
    bool link;             // the log's name is a link to the existing file
    int answer;
    int result;
    std::string content;  // after writing "new" and stopping
    std::vector<std::pair<std::string, unsigned>> boxes;
};

// With a log present, No appends ("oldnew") and Yes replaces ("new"). A read-only log stays "old"
// even after Yes, so a failed start destroys nothing. The link is refused without the question, so
// its answer is not used.
const StartCase kStartCases[] = {
    {"new_log", 0, false, MBID_NO, 1, "new", {}},
    {"kept", 0644, false, MBID_NO, 1, "oldnew", {{kQuestion, MB_YESNO | MB_ICONQUESTION}}},
    {"lost", 0644, false, MBID_YES, 1, "new", {{kQuestion, MB_YESNO | MB_ICONQUESTION}}},
    {"read_only_kept", 0444, false, MBID_NO, 0, "old",
     {{kQuestion, MB_YESNO | MB_ICONQUESTION}, {kUnable, MB_OK | MB_WARNING}}},
    {"read_only_lost", 0444, false, MBID_YES, 0, "old",
     {{kQuestion, MB_YESNO | MB_ICONQUESTION}, {kUnable, MB_OK | MB_WARNING}}},
    {"link_refused", 0644, true, MBID_YES, 0, "old", {{kUnable, MB_OK | MB_WARNING}}},
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.what;
}

class LogStartTest : public TempDirTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LogStartTest, AsksAboutAnExistingLogAndHonoursTheAnswer)
{
    const StartCase& c = GetParam();
    if (c.existing_mode) {
        const char* existing = c.link ? "elsewhere" : kLogFileName;
        make_file(existing, "old");
        // The mode is set after the content is written, since a read-only file could not be filled
        // afterwards.
        ASSERT_EQ(chmod(existing, c.existing_mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(existing, kLogFileName), 0);
        }
    }
    headless_ws.box_responder = [&](const ShownBox& box) {
        return (box.style & kMbButtonMask) == MB_YESNO ? c.answer : MBID_OK;
    };

    EXPECT_EQ(log_start(kOwner), c.result);
    EXPECT_EQ(session_log.log_on, c.result == 1);
    // Runs after a failed start too, where the write must leave the existing file as it was.
    write_log("new");
    log_stop();
    EXPECT_FALSE(session_log.log_on);

    // Reading through the log's name follows a link, so the refused case checks the content of
    // "elsewhere".
    EXPECT_EQ(file_text(kLogFileName), c.content);
    std::vector<std::pair<std::string, unsigned>> shown;
    for (const ShownBox& box : headless_ws.boxes) {
        EXPECT_EQ(box.title, "ZEM");
        EXPECT_EQ(box.owner, kOwner);
        shown.emplace_back(box.text, box.style);
    }
    EXPECT_EQ(shown, c.boxes);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LogStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.what); });

using LogWriteTest = TempDirTest;

TEST_F(LogWriteTest, StoresEveryBlockByteForByteInArrivalOrder)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    // The explicit length 6 keeps the leading NUL from ending the string, and the split literal
    // keeps the 0 out of the \x9b escape.
    const std::string blocks[] = {"\x1b[2J\x1b[1;1Hlogin: ", std::string("\0\r\n\x9b" "0m", 6), all};

    ASSERT_EQ(log_start(kOwner), 1);
    for (const std::string& block : blocks)
        write_log(block);
    log_stop();
    write_log("after stop");

    EXPECT_EQ(file_text(kLogFileName), blocks[0] + blocks[1] + blocks[2]);
}

TEST_F(LogWriteTest, BlocksReachTheFileInAFewWritesNotOneABlock)
{
    clock_state.simulated = true;  // no time passes between the window's ticks
    ASSERT_EQ(log_start(kOwner), 1);
    std::string all;
    const long before = write_calls_so_far();
    ASSERT_GE(before, 0);
    constexpr int kTicks = 3;
    for (int tick = 0; tick < kTicks; ++tick) {
        // Three ticks of 50 blocks make 150 blocks, about 50 KB a tick.
        for (int i = 0; i < 50; ++i) {
            const std::string block = std::to_string(i) + std::string(1000, char('a' + i % 26));
            write_log(block);
            all += block;
        }
        EXPECT_FALSE(log_service());
    }
    // Stopping before the count is read brings the last write into it.
    log_stop();
    // The count is the whole process's, and a sanitizer's runtime may write
    // now and then: a handful, where one a block would be 150.
    EXPECT_LE(write_calls_so_far() - before, kTicks + 5);
    EXPECT_EQ(file_text(kLogFileName), all);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(LogWriteTest, LastWriteThatFailsAtStopIsReportedOnce)
{
    const Hwnd window = create_test_window();
    // /dev/full opens normally but fails writes with "no space left", so the error comes only when
    // the log is written out.
    session_log.file_name = "/dev/full";
    ASSERT_EQ(log_continue(window), 1);
    write_log("the rest");
    log_stop();
    EXPECT_FALSE(session_log.log_on);
    // The log is already off here, yet the failure is still waiting to be told; this call takes
    // it, so the next returns false.
    EXPECT_TRUE(log_service());
    EXPECT_FALSE(log_service()) << "reported once";
}

}  // namespace
}  // namespace zem::test
