// YMODEM on the "mem:" line with a far end played by the test: what the
// sender streams when the receiver asks with 'G', taken back whole by the
// streaming receiver.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "support/after_write.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "transfer/transfer_dialog.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"

namespace zem::test {
namespace {

class YmodemTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        ASSERT_EQ(com_open(kNoWindow), 1);
        mem_line.dcb.flow_replace = 0;
    }
    void TearDown() override
    {
        after_write = nullptr;
        TempDirTest::TearDown();
    }
    void arrive(const std::string& bytes)
    {
        mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end());
    }
    HeadlessDialog dialog_;
};

// The receiver asks with 'G' for each block 0 and each file's data, and
// acknowledges only the EOT: the sender never waits for an ACK between.
TEST_F(YmodemTest, StreamsToAReceiverThatAsksWithG)
{
    const std::string data = test_data(50000, 4);
    make_file(path("data.bin"), data);
    make_file(path("empty"), "");
    const timespec times[2] = {{1300000000, 0}, {1300000000, 0}};
    utimensat(AT_FDCWD, path("data.bin").c_str(), times, 0);
    std::ofstream(path("list")) << path("data.bin") << "\n" << path("empty") << "\n";

    std::size_t seen = 0;
    after_write = [&] {
        const std::string wrote = mem_line.from_terminal.substr(seen);
        seen = mem_line.from_terminal.size();
        const bool named_header = wrote.size() > 3 && wrote[0] == char(kXmSoh) && wrote[1] == 0 && wrote[3] != 0;
        if (named_header)
            arrive("G");
        else if (wrote == std::string(1, char(kXmEot)))
            arrive("\x06G");
    };
    arrive("G");
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_send(d, path("list").c_str()); });
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
    EXPECT_EQ(field(dialog_, kFieldMessage), "");
    after_write = nullptr;

    // What went on the line, read back by the streaming receiver.
    const std::string sent = mem_line.from_terminal;
    mem_line.from_terminal.clear();
    std::filesystem::create_directory(path("in"));
    arrive(sent);
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_receive(d, path("in").c_str(), true); });
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
    EXPECT_TRUE(file_text(path("in/data.bin")) == data);
    EXPECT_TRUE(std::filesystem::exists(path("in/empty")));
    EXPECT_EQ(std::filesystem::file_size(path("in/empty")), 0u);
    struct stat st;
    ASSERT_EQ(stat(path("in/data.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1300000000);
}

// A block 0 whose name leaves nothing is received under a fresh name and the
// batch goes on.
TEST_F(YmodemTest, NameThatLeavesNothingTakesAFreshName)
{
    xmodem_begin(kNoWindow, true, true);
    // Block 0 is NUL-filled, as senders send it; data blocks are padded.
    auto block = [](std::uint8_t number, std::string data) {
        if (number == 0)
            data.resize(kXmodemShortBlock);
        std::uint8_t out[kXmodemShortBlock + 5];
        const int n = xmodem_build_block(out, number, reinterpret_cast<const std::uint8_t*>(data.data()),
                                         int(data.size()), kXmodemShortBlock);
        return std::string(reinterpret_cast<const char*>(out), std::size_t(n));
    };
    const std::string eot(1, char(kXmEot));
    std::filesystem::create_directory(path("in"));
    arrive(block(0, std::string("..\0" "3", 4)) + block(1, "one") + eot + block(0, std::string("sub/\0" "3", 6)) +
           block(1, "two") + eot + block(0, std::string("ok\0" "5", 4)) + block(1, "three") + eot + block(0, ""));
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_receive(d, path("in").c_str(), true); });
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
    EXPECT_EQ(file_text(path("in/received.1")), "one");
    EXPECT_EQ(file_text(path("in/received.2")), "two");
    EXPECT_EQ(file_text(path("in/ok")), "three");
}

// A stream is acknowledged only at its end: a receiver that takes the data
// and then falls silent leaves the file short of 100 %, and is given up a
// minute after the last block went.
TEST_F(YmodemTest, StreamThatIsNeverAcknowledgedStopsShortOfAHundredPercent)
{
    make_file(path("data.bin"), test_data(5000, 5));
    std::ofstream(path("list")) << path("data.bin") << "\n";
    std::size_t seen = 0;
    std::uint32_t last_block = 0;
    after_write = [&] {
        const std::string wrote = mem_line.from_terminal.substr(seen);
        seen = mem_line.from_terminal.size();
        if (wrote.size() > 3 && wrote[1] == 0)
            arrive("G");
        else if (wrote.size() > 3)
            last_block = clock_ms();
    };
    arrive("G");
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_send(d, path("list").c_str()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Receiver silent for 60 seconds");
    EXPECT_EQ(field(dialog_, kFieldPercent), "99");
    EXPECT_EQ(clock_ms() - last_block, kXmSilenceMs);
}

// A stream cannot send a block again: one the line did not take in its
// transmit time ends the transfer there, and nothing more waits on it.
TEST_F(YmodemTest, StreamThatTheLineStopsTakingEndsAtOnce)
{
    make_file(path("data.bin"), test_data(50000, 6));
    std::ofstream(path("list")) << path("data.bin") << "\n";
    std::size_t seen = 0;
    int blocks = 0;
    std::uint32_t stopped = 0;
    after_write = [&] {
        const std::string wrote = mem_line.from_terminal.substr(seen);
        seen = mem_line.from_terminal.size();
        if (wrote.size() > 3 && wrote[1] == 0)
            arrive("G");
        else if (wrote.size() > 3 && ++blocks == 3) {
            mem_line.tx_waiting = mem_line.tx_size;
            stopped = clock_ms();
        }
    };
    arrive("G");
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_send(d, path("list").c_str()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Receiver not taking data after block 4");
    EXPECT_EQ(clock_ms() - stopped, kTransmitWaitMs);
    EXPECT_EQ(mem_line.from_terminal.find("\x18\x18"), std::string::npos);
}

}  // namespace
}  // namespace zem::test
