// Kermit into a board's boot loader: U-Boot's loadb takes only packets whose
// every byte is printable, so a file holding every byte value gets there
// only with every control prefixed, as zem-cli sends it by default; with
// minimal prefixing chosen, each packet it refuses goes again fully prefixed.
#include <random>
#include <string>

#include "cli/cli_run.h"
#include "support/uboot_board.h"

namespace zem::test {
namespace {

class KermitUbootTest : public CliTest {};

TEST_F(KermitUbootTest, LoadbTakesARandomFileWhole)
{
    if (!UbootBoard::available())
        GTEST_SKIP() << "qemu-system-arm or u-boot-qemu is not installed";
    UbootBoard board;
    std::string said;
    ASSERT_TRUE(board.start(said)) << said;
    std::mt19937 gen(64);
    std::string data(64 * 1024, '\0');
    for (char& c : data)
        c = char(gen() & 0xFF);
    make_file("random.bin", data);

    for (const char* option : {"", " --set kermit_prefixing=minimal"}) {
        SCOPED_TRACE(option);
        char command[48];
        std::snprintf(command, sizeof command, "loadb %x", unsigned(kUbootLoadAddress));
        board.type(command);
        const CliResult r = run("send --protocol kermit random.bin --com1 " + board.pty() + option);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "box ZEM: File Transfer Complete\n");
        const std::string loaded = board.answer();
        EXPECT_NE(loaded.find(std::to_string(data.size()) + " Bytes"), std::string::npos) << loaded;
        EXPECT_EQ(board.crc32(kUbootLoadAddress, std::uint32_t(data.size())), crc32_of(data));
        board.command("mw.b 40200000 0 10000");  // the next load must fill it again
    }
}

}  // namespace
}  // namespace zem::test
