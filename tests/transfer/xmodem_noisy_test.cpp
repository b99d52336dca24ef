// XMODEM against lrzsz's sx and rx on a line with a little noise: damaged
// and lost bytes cost a block a try or two each, never the transfer, however
// many of them a long file meets.
#include <filesystem>
#include <string>

#include "comm/com_port.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/xmodem.h"

namespace zem::test {
namespace {

// One flipped bit in 50 000 bytes, one byte lost in 400 000, each way.
std::string noisy(unsigned seed, const std::string& command)
{
    return std::string("'" NOISY_LINE_PATH "' --seed ") + std::to_string(seed) + " --rate 2.5e-6 -- '" + command + "'";
}

// More damage than the whole of a transfer was once allowed.
constexpr std::size_t kFileSize = 2000000;

class XmodemNoisyTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directory(path("host"));
        transfer.transfer_protocol = kProtocolXmodem;
    }
    void TearDown() override
    {
        peer_.stop();
        TempDirTest::TearDown();
    }
    bool open_line(const std::string& command)
    {
        return peer_.start(path("host"), command) && com_open(kNoWindow) == 1 && transfer_line_setup(kNoWindow) == 1;
    }

    PeerLine peer_;
    HeadlessDialog dialog_;
};

TEST_F(XmodemNoisyTest, SlowReceivesALongFileFromSxOnANoisyLine)
{
    const std::string data = test_data(kFileSize, 1);
    make_file(path("host/data.bin"), data);
    ASSERT_TRUE(open_line(noisy(1, "sx -q -k data.bin")));
    std::FILE* file = std::fopen(path("got.bin").c_str(), "wb");
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = xmodem_receive(d, file, kXmodemCrc); });
    std::fclose(file);
    // sx may miss the last ACK as the line closes: the file is what counts.
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
    peer_.finish();
    const std::string got = file_text(path("got.bin"));
    EXPECT_TRUE(got.compare(0, data.size(), data) == 0);
}

TEST_F(XmodemNoisyTest, SlowSendsALongFileToRxOnANoisyLine)
{
    const std::string data = test_data(kFileSize, 2);
    make_file(path("data.bin"), data);
    // rx stays on the line a moment, so its last ACK is not lost as it ends.
    ASSERT_TRUE(open_line(noisy(2, "rx -q -c got.bin; s=$?; sleep 1; exit $s")));
    std::FILE* file = std::fopen(path("data.bin").c_str(), "rb");
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = xmodem_send(d, file, kXmodemLongBlock); });
    std::fclose(file);
    // rx may miss a last EOT as the line closes: the file is what counts.
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage) << " at " << field(dialog_, kFieldBytes);
    peer_.finish();
    const std::string got = file_text(path("host/got.bin"));
    EXPECT_TRUE(got.compare(0, data.size(), data) == 0);
}

}  // namespace
}  // namespace zem::test
