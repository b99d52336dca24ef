// zem-cli send --protocol text as a user runs it: a real pseudo-terminal
// whose master the test reads as the host, a shell's cat on an exec: line
// echoing as a terminal does, and the options refused.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_run.h"
#include "support/pty_pair.h"
#include "support/test_bytes.h"
#include "support/uboot_board.h"

namespace zem::test {
namespace {

using Lines = std::vector<std::string>;

class TextSendCliTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        ASSERT_TRUE(pty_.open());
    }
    void TearDown() override
    {
        pty_.close_both();
        CliTest::TearDown();
    }

    PtyPair pty_;
};

// The lines with the configured Enter, the line delay kept on the real
// clock, the progress and the result.
TEST_F(TextSendCliTest, SendsTheLinesWithTheDelays)
{
    make_file("three.txt", "one\r\ntwo\nthree");
    const MeasuredRun run = run_measured(
        {"send", "--protocol", "text", "--line-delay", "80", "--set", "enter=linefeed", "--com1", pty_.path, "three.txt"});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, (Lines{"percent 35", "percent 64", "percent 100", "bytes 14", "result complete"}));
    EXPECT_EQ(run.result.err, "box ZEM: File Transfer Complete\n");
    EXPECT_GE(run.seconds, 3 * 0.080);
    EXPECT_EQ(pty_.far_end_got(), "one\ntwo\nthree\n");
}

// Cancel pressed after the first line stops the rest: the tool says so
// and exits 3.
TEST_F(TextSendCliTest, CancelMidFileStopsIt)
{
    make_file("three.txt", "one\ntwo\nthree\n");
    const MeasuredRun run = run_measured({"send", "--protocol", "text", "--line-delay", "5000", "--cancel-after-bytes",
                                          "1", "--com1", pty_.path, "three.txt"});
    EXPECT_EQ(run.result.status, 3) << run.result.err;
    EXPECT_EQ(run.result.out, (Lines{"percent 28", "bytes 4", "result aborted"}));
    EXPECT_EQ(run.result.err, "");
    EXPECT_LT(run.seconds, 4.0);
    EXPECT_EQ(pty_.far_end_got(), "one\r");
}

// A host whose terminal echoes what it reads: each line goes once its echo
// is back, and every line arrives.
TEST_F(TextSendCliTest, WaitEchoAgainstATerminalsOwnEcho)
{
    make_file("three.txt", "one\ntwo\nthree\n");
    const std::string here = std::filesystem::current_path().string();
    const CliResult r = run("send --protocol text --wait-echo --line-delay 100 --com1 \"exec:cat > '" + here +
                            "/got.txt'\" three.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), "result complete");
    EXPECT_EQ(file_text("got.txt"), "one\ntwo\nthree\n");
}

TEST_F(TextSendCliTest, BadUseIsRefusedWithExitTwo)
{
    make_file("a.txt", "x\n");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"send --protocol text --char-delay x a.txt",
         "zem-cli send: --char-delay wants a number of milliseconds from 0 to 65535, not 'x'\n"},
        {"send --protocol text --line-delay 65536 a.txt",
         "zem-cli send: --line-delay wants a number of milliseconds from 0 to 65535, not '65536'\n"},
        {"send --protocol text --line-delay -1 a.txt",
         "zem-cli send: --line-delay wants a number of milliseconds from 0 to 65535, not '-1'\n"},
        {"send --protocol text --line-delay", "zem-cli send: --line-delay wants a value\n"},
        {"send --protocol text a.txt a.txt", "zem-cli send: text sends one FILE\n"},
        {"send --protocol text --binary a.txt",
         "zem-cli send: --text and --binary are for Kermit and a ZMODEM receive\n"},
        {"send --protocol kermit --wait-echo a.txt",
         "zem-cli send: --char-delay, --line-delay and --wait-echo are for --protocol text\n"},
        {"send --protocol xmodem --char-delay 5 a.txt",
         "zem-cli send: --char-delay, --line-delay and --wait-echo are for --protocol text\n"},
        {"receive --protocol text",
         "zem-cli receive: --protocol wants kermit, zmodem, ymodem, ymodem-g, xmodem or xmodem-crc here, not 'text'\n"},
        {"receive --protocol kermit --wait-echo", "zem-cli receive: unknown option '--wait-echo'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.empty());
    }
}

// S3 records of the bytes from the address on, 32 to a record, and the S7
// that ends them.
std::string s_records(const std::string& bytes, std::uint32_t address)
{
    auto record = [](char type, std::uint32_t at, std::string_view data) {
        std::string fields{char(data.size() + 5), char(at >> 24), char(at >> 16), char(at >> 8), char(at)};
        fields += data;
        unsigned sum = 0;
        for (unsigned char b : fields)
            sum += b;
        fields += char(~sum);
        std::string line = std::string("S") + type;
        char hex[3];
        for (unsigned char b : fields) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
        }
        return line + "\n";
    };
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 32)
        text += record('3', address + std::uint32_t(at), std::string_view(bytes).substr(at, 32));
    return text + record('7', address, {});
}

// The board's loader takes S-records typed as text: what it stored sums
// as the bytes do.
TEST_F(TextSendCliTest, UbootLoadsTakesSRecords)
{
    if (!UbootBoard::available())
        GTEST_SKIP() << "qemu-system-arm or u-boot-qemu is not installed";
    UbootBoard board;
    std::string said;
    ASSERT_TRUE(board.start(said)) << said;
    const std::string bytes = random_bytes(4096, 18);
    make_file("data.srec", s_records(bytes, kUbootLoadAddress));
    board.type("loads");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The loader does not echo; a short pause after each line keeps its
    // input from piling up.
    const CliResult r = run("send --protocol text --line-delay 10 --com1 " + board.pty() + " data.srec");
    EXPECT_EQ(r.status, 0) << r.err << testing::PrintToString(r.out);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), "result complete");
    // The loader's summary and prompt, unless the tool read them before it
    // ended: the next prompt is then the crc32 command's own.
    board.answer(std::chrono::seconds(5));
    EXPECT_EQ(board.crc32(kUbootLoadAddress, 4096), crc32_of(bytes));
}

}  // namespace
}  // namespace zem::test
