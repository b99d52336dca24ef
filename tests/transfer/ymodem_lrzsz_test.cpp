// YMODEM and YMODEM-g against Debian's lrzsz (sb, rb) on a pseudo-terminal
// line: a batch of three files, one of them empty and one with a blank in
// its name, each arriving whole with its length and its date.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/com_port.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"

namespace zem::test {
namespace {

struct BatchFile {
    const char* name;
    std::size_t size;
    time_t mtime;
};

// Full blocks, a short tail, nothing at all.
constexpr BatchFile kBatch[] = {
    {"data.bin", 70001, 1588748889},
    {"empty", 0, 1500000000},
    {"two words.txt", 1500, 1234567890},
};

time_t mtime_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

class YmodemLrzszTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* dir : {"host", "out", "in"})
            std::filesystem::create_directory(path(dir));
        transfer.transfer_protocol = kProtocolYmodem;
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
    // The batch made in the directory, dated.
    void make_batch(const std::string& dir)
    {
        unsigned seed = 1;
        for (const BatchFile& f : kBatch) {
            const std::string file = path(dir) + "/" + f.name;
            make_file(file, test_data(f.size, seed++));
            const timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
            utimensat(AT_FDCWD, file.c_str(), times, 0);
        }
    }
    // Each file of the batch is in the directory, byte for byte and dated.
    void expect_batch(const std::string& dir)
    {
        unsigned seed = 1;
        for (const BatchFile& f : kBatch) {
            SCOPED_TRACE(f.name);
            const std::string file = path(dir) + "/" + f.name;
            EXPECT_TRUE(file_text(file) == test_data(f.size, seed++));
            EXPECT_EQ(mtime_of(file), f.mtime);
        }
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path(dir)))
            ++count;
        EXPECT_EQ(count, std::size(kBatch)) << "nothing else is left";
    }

    PeerLine peer_;
    HeadlessDialog dialog_;
};

TEST_F(YmodemLrzszTest, SendsABatchToRb)
{
    make_batch("out");
    std::ofstream list(path("list"));
    for (const BatchFile& f : kBatch)
        list << path("out") << "/" << f.name << "\n";
    list.close();
    ASSERT_TRUE(open_line("mkdir got && cd got && rb -q"));
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_send(d, path("list").c_str()); });
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    std::filesystem::rename(path("host/got"), path("got"));
    expect_batch("got");
}

// sb streams when the receiver starts with 'G'.
TEST_F(YmodemLrzszTest, ReceivesABatchFromSbAsYmodemAndYmodemG)
{
    make_batch("host");
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "YMODEM-g" : "YMODEM");
        std::filesystem::remove_all(path("in"));
        std::filesystem::create_directory(path("in"));
        ASSERT_TRUE(open_line("sb -q data.bin empty 'two words.txt'"));
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_receive(d, path("in").c_str(), streaming); });
        EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
        EXPECT_EQ(peer_.finish(), 0) << peer_.log();
        expect_batch("in");
    }
}

}  // namespace
}  // namespace zem::test
