// XMODEM against Debian's lrzsz (sx, rx) on a pseudo-terminal line: the
// checksum, CRC-16 and 1K blocks each way, errors the peer makes, and
// cancels from either end.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "comm/com_port.h"
#include "support/temp_dir.h"
#include "support/zem_test.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/xmodem.h"
#include "support/test_bytes.h"

namespace zem::test {
namespace {

// The peer's process, killed by the test's timer once the transfer has got
// going: it dies without a word and the line stays up behind it.
struct Killing {
    pid_t pid = -1;
    std::string pid_file;
    std::chrono::steady_clock::time_point at;
};

Killing killing;

MResult kill_when_going(Hwnd w, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg == WM_TIMER && killing.pid < 0 && xmodem.xmodem_good_blocks > 50) {
        pid_t pid = -1;
        if (std::ifstream(killing.pid_file) >> pid && pid > 0) {
            kill(pid, SIGKILL);
            killing.pid = pid;
            killing.at = std::chrono::steady_clock::now();
        }
    }
    return ws_def_window_proc(w, msg, mp1, mp2);
}

// What came is what was sent, then the sender's padding up to a block.
::testing::AssertionResult padded(const std::string& got, const std::string& sent, char pad)
{
    if (got.size() < sent.size() || got.compare(0, sent.size(), sent) != 0)
        return ::testing::AssertionFailure() << "the data differ (" << got.size() << " bytes for " << sent.size() << ")";
    if (got.size() - sent.size() >= 1024 || got.find_first_not_of(pad, sent.size()) != std::string::npos)
        return ::testing::AssertionFailure() << "the padding differs";
    return ::testing::AssertionSuccess();
}

class XmodemLrzszTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        host_ = path("host");
        std::filesystem::create_directory(host_);
    }
    // socat gone with its link before the directory goes.
    void TearDown() override
    {
        peer_.stop();
        TempDirTest::TearDown();
    }
    // The line as the transfer dialog sets it up: every byte through as it
    // comes.
    bool open_line(const std::string& command)
    {
        transfer.transfer_protocol = kProtocolXmodem;
        return peer_.start(host_, command) && com_open(kNoWindow) == 1 && transfer_line_setup(kNoWindow) == 1;
    }
    int receive_from(const std::string& command, int mode)
    {
        if (!open_line(command))
            return -99;
        std::FILE* file = std::fopen(path("got.bin").c_str(), "wb");
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = xmodem_receive(d, file, mode); });
        std::fclose(file);
        return result;
    }
    int send_to(const std::string& command, const std::string& file_path, int block_size)
    {
        if (!open_line(command))
            return -99;
        std::FILE* file = std::fopen(file_path.c_str(), "rb");
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = xmodem_send(d, file, block_size); });
        std::fclose(file);
        return result;
    }
    std::string host(const std::string& name) const { return host_ + "/" + name; }
    void expect_given_up_when_killed(bool receive, const std::string& peer, const char* message);

    std::string host_;
    PeerLine peer_;
    HeadlessDialog dialog_;
};

TEST_F(XmodemLrzszTest, ReceivesFromSxInEveryMode)
{
    const std::string data = test_data(70001, 1);
    make_file(host("data.bin"), data);
    const struct {
        const char* sender;
        int mode;
    } cases[] = {{"sx -q data.bin", 0}, {"sx -q data.bin", kXmodemCrc}, {"sx -q -k data.bin", 0},
                 {"sx -q -k data.bin", kXmodemCrc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + (c.mode ? " crc" : " checksum"));
        EXPECT_EQ(receive_from(c.sender, c.mode), 1);
        EXPECT_EQ(peer_.finish(), 0) << peer_.log();
        EXPECT_TRUE(padded(file_text(path("got.bin")), data, '\x1a'));
    }
}

TEST_F(XmodemLrzszTest, SendsToRxInEveryMode)
{
    const std::string data = test_data(70001, 2);
    make_file(path("data.bin"), data);
    const struct {
        const char* receiver;
        int block_size;
    } cases[] = {{"rx -q got.bin", 128}, {"rx -q -c got.bin", 128}, {"rx -q got.bin", 1024},
                 {"rx -q -c got.bin", 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " " + std::to_string(c.block_size));
        std::filesystem::remove(host("got.bin"));
        EXPECT_EQ(send_to(c.receiver, path("data.bin"), c.block_size), 1);
        EXPECT_EQ(peer_.finish(), 0) << peer_.log();
        EXPECT_TRUE(padded(file_text(host("got.bin")), data, '\x1a'));
        EXPECT_EQ(xmodem.xmodem_crc_mode, std::string(c.receiver).find("-c") != std::string::npos);
    }
}

// The receiver fails a check every so many bytes: each block is sent again
// until it is taken.
TEST_F(XmodemLrzszTest, BlocksTheReceiverRefusesAreSentAgain)
{
    const std::string data = test_data(8000, 3);
    make_file(path("data.bin"), data);
    EXPECT_EQ(send_to("rx -q -c --errors 3000 got.bin", path("data.bin"), 1024), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_TRUE(padded(file_text(host("got.bin")), data, '\x1a'));
}

TEST_F(XmodemLrzszTest, CancelFromThePeerEndsTheTransfer)
{
    EXPECT_EQ(receive_from("sleep 0.2; printf '\\030\\030\\030\\030\\030'; sleep 1", kXmodemCrc), 0);
    peer_.finish();
    EXPECT_EQ(field(dialog_, kFieldMessage), "Cancelled by the sender at block 1");

    make_file(path("data.bin"), test_data(5000, 4));
    EXPECT_EQ(send_to("printf C; sleep 0.3; printf '\\030\\030\\030\\030\\030'; sleep 1", path("data.bin"), 128), 0);
    peer_.finish();
    EXPECT_EQ(field(dialog_, kFieldMessage), "Cancelled by the receiver after block 1");
}

// The user's abort reaches the peer, which gives up at once.
TEST_F(XmodemLrzszTest, AbortIsACancelForThePeer)
{
    make_file(host("data.bin"), test_data(3000000, 5));
    const Hwnd window = create_test_window([](Hwnd w, std::uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        if (msg == WM_TIMER && xmodem.xmodem_good_blocks > 20)
            transfer.transfer_abort = true;
        return ws_def_window_proc(w, msg, mp1, mp2);
    });
    ws_start_timer(window, 1, 10);
    EXPECT_EQ(receive_from("sx -q -k data.bin", kXmodemCrc), -1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(peer_.finish(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// sx or rx killed in the middle, the line still up: the transfer ends a
// minute after the peer's last word, saying so.
void XmodemLrzszTest::expect_given_up_when_killed(bool receive, const std::string& peer, const char* message)
{
    killing = {};
    killing.pid_file = host("peer.pid");
    ws_start_timer(create_test_window(kill_when_going), 1, 10);
    const std::string command = "sh -c 'echo $$ > peer.pid; exec " + peer + "'; sleep 90";
    int result = -99;
    if (receive) {
        make_file(host("big.bin"), test_data(3000000, 6));
        result = receive_from(command, kXmodemCrc);
    } else {
        make_file(path("big.bin"), test_data(3000000, 7));
        result = send_to(command, path("big.bin"), kXmodemLongBlock);
    }
    const auto took = std::chrono::steady_clock::now() - killing.at;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), message);
    ASSERT_GT(killing.pid, 0);
    EXPECT_GT(took, std::chrono::seconds(55));
    EXPECT_LT(took, std::chrono::seconds(65));
}

TEST_F(XmodemLrzszTest, SlowSenderKilledWithTheLineUpIsGivenUpAfterAMinute)
{
    expect_given_up_when_killed(true, "sx -q -k big.bin", "Sender silent for 60 seconds");
}

TEST_F(XmodemLrzszTest, SlowReceiverKilledWithTheLineUpIsGivenUpAfterAMinute)
{
    expect_given_up_when_killed(false, "rx -q -c got.bin", "Receiver silent for 60 seconds");
}

}  // namespace
}  // namespace zem::test
