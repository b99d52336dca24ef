// A board's boot loader as the receiver: U-Boot's loadx and loady take a
// random file from zem-cli send, started while the loader's banner is
// still arriving, and the board's own crc32 of its memory matches.
#include <string>

#include "cli/cli_run.h"
#include "support/test_bytes.h"
#include "support/uboot_board.h"

namespace zem::test {
namespace {

class UbootXmodemYmodemTest : public CliTest {};

TEST_F(UbootXmodemYmodemTest, LoadxAndLoadyTakeTheFile)
{
    if (!UbootBoard::available())
        GTEST_SKIP() << "qemu-system-arm or u-boot-qemu is not installed";
    UbootBoard board;
    std::string said;
    ASSERT_TRUE(board.start(said)) << said;
    const struct {
        const char* command;
        const char* protocol;
        std::size_t size;
        const char* total;
    } cases[] = {
        {"loadx 0x40200000", "xmodem-1k", 100000, "      = 0x000186a0 = 100000 Bytes"},
        {"loady 0x40200000", "ymodem", 150001, "      = 0x000249f1 = 150001 Bytes"},
    };
    unsigned seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string data = random_bytes(c.size, seed++);
        make_file("data.bin", data);
        board.type(c.command);
        const CliResult r = run(std::string("send --protocol ") + c.protocol + " data.bin --com1 " + board.pty());
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), "result complete");
        // The loader sums up once it is back at its prompt: XMODEM's SUB
        // padding dropped as the end of the file, YMODEM's trimmed by the
        // length in block 0.
        const std::string summary = board.answer();
        EXPECT_NE(summary.find(std::string("## Total Size") + c.total), std::string::npos) << summary;
        EXPECT_EQ(board.crc32(kUbootLoadAddress, std::uint32_t(c.size)), crc32_of(data));
    }
}

}  // namespace
}  // namespace zem::test
