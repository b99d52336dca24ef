// The board fixture itself: U-Boot boots under qemu to its prompt, and its
// own crc32 command reads back what was put in its memory.
#include <gtest/gtest.h>

#include "support/uboot_board.h"

namespace zem::test {
namespace {

TEST(UbootBoardTest, BootsToItsPromptAndSumsItsMemory)
{
    if (!UbootBoard::available())
        GTEST_SKIP() << "qemu-system-arm or u-boot-qemu is not installed";
    UbootBoard board;
    std::string said;
    ASSERT_TRUE(board.start(said)) << said;
    board.command("mw.b 40200000 41 10");
    EXPECT_EQ(board.crc32(kUbootLoadAddress, 16), crc32_of(std::string(16, 'A')));
}

}  // namespace
}  // namespace zem::test
