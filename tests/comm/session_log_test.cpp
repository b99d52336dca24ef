/*
 * Checks how a session log is started, written and stopped, with the file in a temporary directory
 * and message boxes answered by the headless window system. A parameterised table covers the
 * start: whether a log exists, whether it may be written, and how the question about losing it is
 * answered. Each case then writes, stops, and compares the file and the boxes shown. A separate
 * test sends raw blocks to show that bytes are stored unchanged and that writes after log_stop
 * leave no trace.
 */
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/session_log.h"
#include "support/temp_dir.h"
#include "shell/ws_headless.h"

namespace zem::test {
namespace {

constexpr const char* kQuestion = "OK to Lose Existing Log Data?";
constexpr const char* kUnable = "Unable to Open Log File!";
constexpr Hwnd kOwner = 7;

void write_log(const std::string& bytes)
{
    log_write(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

// One row of the start table. Yes to the question means the old data may go, so "old" becomes
// "new"; No appends and gives "oldnew".
struct StartCase {
    const char* what;
    mode_t existing_mode;  // 0: no log yet
    int answer;
    int result;
    std::string content;  // after writing "new" and stopping
    std::vector<std::pair<std::string, unsigned>> boxes;
};

const StartCase kStartCases[] = {
    {"new_log", 0, MBID_NO, 1, "new", {}},
    {"kept", 0644, MBID_NO, 1, "oldnew", {{kQuestion, MB_YESNO | MB_ICONQUESTION}}},
    {"lost", 0644, MBID_YES, 1, "new", {{kQuestion, MB_YESNO | MB_ICONQUESTION}}},
    {"read_only_kept", 0444, MBID_NO, 0, "old",
     {{kQuestion, MB_YESNO | MB_ICONQUESTION}, {kUnable, MB_OK | MB_WARNING}}},
    {"read_only_lost", 0444, MBID_YES, 0, "old",
     {{kQuestion, MB_YESNO | MB_ICONQUESTION}, {kUnable, MB_OK | MB_WARNING}}},
};

// googletest finds this function by argument lookup and prints the case by its name in failure
// messages, instead of dumping the bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.what;
}

class LogStartTest : public TempDirTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LogStartTest, AsksAboutAnExistingLogAndHonoursTheAnswer)
{
    const StartCase& c = GetParam();
    if (c.existing_mode) {
        make_file(kLogFileName, "old");
        // The read-only rows depend on mode bits that bind the user running the tests; root could
        // open a 0444 file for writing all the same.
        ASSERT_EQ(chmod(kLogFileName, c.existing_mode), 0);
    }
    // The row's answer goes to the Yes/No question alone. A plain warning box has just an Ok
    // button, so it gets MBID_OK.
    headless_ws.box_responder = [&](const ShownBox& box) {
        return (box.style & kMbButtonMask) == MB_YESNO ? c.answer : MBID_OK;
    };

    EXPECT_EQ(log_start(kOwner), c.result);
    EXPECT_EQ(session_log.log_on, c.result == 1);
    // This runs after a failed start too: with the log off the write must be ignored, which is why
    // the read-only rows still expect "old".
    write_log("new");
    log_stop();
    EXPECT_FALSE(session_log.log_on);

    EXPECT_EQ(file_text(kLogFileName), c.content);
    std::vector<std::pair<std::string, unsigned>> shown;
    for (const ShownBox& box : headless_ws.boxes) {
        EXPECT_EQ(box.title, "ZEM");
        EXPECT_EQ(box.owner, kOwner);
        shown.emplace_back(box.text, box.style);
    }
    EXPECT_EQ(shown, c.boxes);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.what); });

using LogWriteTest = TempDirTest;

TEST_F(LogWriteTest, StoresEveryBlockByteForByteInArrivalOrder)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    // The explicit length 6 keeps the block from ending at its leading NUL. The literal is split
    // after \x9b because the following 0 would otherwise be read as a further hex digit.
    const std::string blocks[] = {"\x1b[2J\x1b[1;1Hlogin: ", std::string("\0\r\n\x9b" "0m", 6), all};

    ASSERT_EQ(log_start(kOwner), 1);
    for (const std::string& block : blocks)
        write_log(block);
    log_stop();
    write_log("after stop");

    EXPECT_EQ(file_text(kLogFileName), blocks[0] + blocks[1] + blocks[2]);
}

}  // namespace
}  // namespace zem::test
