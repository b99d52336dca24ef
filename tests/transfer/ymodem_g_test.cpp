// ZEM's YMODEM sender against a strict YMODEM-g receiver, played by the test
// on the far side of a pseudo-terminal (lrzsz's rb never asks for 'G'): it
// asks with 'G', takes every block without an ACK, and checks each header,
// number, CRC, name, length and date and the padding of each tail.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/com_port.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"
#include "support/test_bytes.h"
#include "transfer/crc.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"

namespace zem::test {
namespace {

// The length starts at -1 so that a header not yet read cannot pass for that of an empty file.
struct GotFile {
    std::string name;
    std::int64_t length = -1;
    std::int64_t mtime = 0;
    std::string data;
};

// The receiver's side of the line; every failure is a text naming it.
class StrictReceiver {
public:
    // The descriptor is borrowed: nothing here closes it, and it must stay open until run()
    // returns.
    explicit StrictReceiver(int fd) : fd_(fd) {}

    // Takes a whole batch; "" when the sender kept to the protocol.
    std::string run(std::vector<GotFile>& files)
    {
        // Each turn takes one file or the end of the batch. A file costs three bytes from this
        // side, 'G', 'G' and ACK, and the end costs 'G' and ACK, so three files take eleven.
        for (;;) {
            say(kStreamRequest);
            std::string block;
            if (std::string e = take_block(0, block); !e.empty())
                return "block 0: " + e;
            // A block 0 without a name ends the batch. Indexing is valid because take_block has
            // filled in at least 128 bytes on success.
            if (block[0] == '\0') {
                if (block.find_first_not_of('\0') != std::string::npos)
                    return "the empty block 0 holds more than NULs";
                say(kXmAck);
                return quiet() ? "" : "the sender went on after the end of the batch";
            }
            GotFile f;
            if (std::string e = header(block, f); !e.empty())
                return f.name + ": " + e;
            // A streamed file starts on the next 'G', and no byte is answered.
            say(kStreamRequest);
            if (std::string e = take_data(f); !e.empty())
                return f.name + ": " + e;
            say(kXmAck);
            // Reached only when the whole file has passed, so files never holds a partial one.
            files.push_back(f);
        }
    }

private:
    void say(std::uint8_t b) { (void)!write(fd_, &b, 1); }

    // Whether the line has something within the time; a signal that cuts
    // the wait short is waited out.
    bool readable(int ms) const
    {
        pollfd p{fd_, POLLIN, 0};
        int got;
        while ((got = poll(&p, 1, ms)) < 0 && errno == EINTR) {
        }
        // A timeout gives 0. A hang-up also counts as 1, and the read that follows then reports
        // it.
        return got == 1;
    }

    // The next byte within ten seconds, or -1.
    int byte()
    {
        // The unread bytes are those from at_ up to have_. The line is read only when there are
        // none, and a failed read leaves both indexes as they were.
        if (at_ == have_) {
            if (!readable(10000))
                return -1;
            ssize_t n;
            while ((n = read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
            }
            if (n <= 0)
                return -1;
            at_ = 0;
            have_ = std::size_t(n);
        }
        // The buffer is unsigned, so a 0xFF byte comes back as 255 and cannot be mistaken for the
        // -1 of a failure.
        return buffer_[at_++];
    }

    // Nothing more comes within a second.
    bool quiet() const { return at_ == have_ && !readable(1000); }

    std::string take_block(int number, std::string& data)
    {
        const int head = byte();
        if (head != kXmSoh && head != kXmStx)
            return "header " + std::to_string(head);
        // The number is sent modulo 256 with its complement: block 1 as 1 and 254, and block 257
        // the same.
        const int n = byte(), complement = byte();
        if (n != (number & 0xFF) || complement != 255 - n)
            return "number " + std::to_string(n) + "/" + std::to_string(complement) + " for " +
                   std::to_string(number);
        data.assign(head == kXmStx ? kXmodemLongBlock : kXmodemShortBlock, '\0');
        std::uint16_t crc = 0;
        for (char& d : data) {
            const int c = byte();
            if (c < 0)
                return "data cut short";
            d = char(c);
            crc = crc16_update(crc, std::uint8_t(c));
        }
        const int high = byte(), low = byte();
        // The CRC comes high byte first: 0x12 and 0x34 make 0x1234. Missing bytes are ruled out
        // before the casts, which would turn -1 into a huge value.
        if (high < 0 || low < 0 || (unsigned(high) << 8 | unsigned(low)) != crc)
            return "CRC";
        return "";
    }

    static std::string header(const std::string& block, GotFile& f)
    {
        // The name ends at the first NUL and the text after it holds the decimal length and the
        // octal date. "1500 11145401322" gives 1500 and 1234567890. The name is set first, so
        // run() can put it in an error.
        f.name = block.c_str();
        const char* info = block.c_str() + f.name.size() + 1;
        if (std::sscanf(info, "%" SCNd64 " %" SCNo64, &f.length, &f.mtime) != 2)
            return "no length and date in block 0";
        const std::size_t used = f.name.size() + 1 + std::strlen(info);
        if (block.find_first_not_of('\0', used) != std::string::npos)
            return "block 0 not filled with NULs";
        return "";
    }

    std::string take_data(GotFile& f)
    {
        for (int number = 1;; ++number) {
            const int head = byte();
            if (head == kXmEot)
                break;
            // The byte was read only to look for EOT, so it is put back for take_block. After a
            // timeout nothing was taken and the index must not move.
            at_ -= head >= 0;
            std::string block;
            if (std::string e = take_block(number, block); !e.empty())
                return "block " + std::to_string(number) + ": " + e;
            const std::size_t wanted = std::size_t(f.length) - f.data.size();
            // With 476 of 1500 bytes left, a 1K block is refused because 1024 is at least 476 +
            // 128. Short blocks do, the last with 92 data bytes and 36 of padding. Once nothing is
            // wanted, any further block is refused.
            if (block.size() >= wanted + kXmodemShortBlock)
                return "block " + std::to_string(number) + " is longer than the tail needs";
            if (block.size() > wanted && block.find_first_not_of('\x1a', wanted) != std::string::npos)
                return "the tail is not padded with SUB";
            // Cutting at wanted drops the padding and keeps data from growing past the announced
            // length, so the subtraction above cannot wrap.
            f.data += block.substr(0, wanted);
        }
        if (std::int64_t(f.data.size()) != f.length)
            return "EOT after " + std::to_string(f.data.size()) + " bytes";
        return "";
    }

    int fd_;
    std::uint8_t buffer_[4096];
    std::size_t at_ = 0, have_ = 0;
};

struct BatchFile {
    const char* name;
    std::size_t size;
    time_t mtime;
};

// 70001 bytes are 68 blocks of 1K and 369 more, which need short blocks and padding. The empty
// file goes from its header straight to EOT.
constexpr BatchFile kBatch[] = {
    {"data.bin", 70001, 1588748889},
    {"empty", 0, 1500000000},
    {"tail.txt", 1500, 1234567890},
};

class YmodemGTest : public ZemTest {
protected:
    void TearDown() override
    {
        ZemTest::TearDown();
        pair_.close_both();
    }

    ScratchDir dir_;
    PtyPair pair_;
    HeadlessDialog dialog_;
};

TEST_F(YmodemGTest, SendsABatchToAStrictReceiverThatAsksForG)
{
    std::ofstream list(dir_.path("list"));
    unsigned seed = 1;
    for (const BatchFile& f : kBatch) {
        const std::string file = dir_.path(f.name);
        // The temporary stream closes at the end of this statement. The date must be set after
        // that, since a later write would change it.
        std::ofstream(file, std::ios::binary) << test_data(f.size, seed++);
        const timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
        utimensat(AT_FDCWD, file.c_str(), times, 0);
        // The list holds full paths, while the receiver is expected to get the bare names.
        list << file << "\n";
    }
    // Closing flushes the list before the sender reads it.
    list.close();
    ASSERT_TRUE(pair_.open());
    com_close();
    com.device_specs[0] = pair_.path;
    transfer.transfer_protocol = kProtocolYmodem;
    ASSERT_EQ(com_open(kNoWindow), 1);
    ASSERT_EQ(transfer_line_setup(kNoWindow), 1);

    std::vector<GotFile> got;
    std::string failure = "did not run";
    // The receiver needs its own thread because the sender waits for its 'G'. Both locals belong
    // to that thread until join(), and the initial text shows if it never ran.
    std::thread far_end([&] { failure = StrictReceiver(pair_.master).run(got); });
    int result = -99;
    dialog_ = run_in_dialog([&](Hwnd d) { result = ymodem_send(d, dir_.path("list").c_str()); });
    far_end.join();
    EXPECT_EQ(result, 1) << field(dialog_, kFieldMessage);
    EXPECT_EQ(failure, "");
    // The loop indexes kBatch by position, so it must not run with a different count. The seed
    // restarts at 1 to regenerate the same data in the same order.
    ASSERT_EQ(got.size(), std::size(kBatch));
    seed = 1;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(kBatch[i].name);
        EXPECT_EQ(got[i].name, kBatch[i].name);
        EXPECT_EQ(got[i].length, std::int64_t(kBatch[i].size));
        EXPECT_EQ(got[i].mtime, std::int64_t(kBatch[i].mtime));
        EXPECT_TRUE(got[i].data == test_data(kBatch[i].size, seed++));
    }
}

}  // namespace
}  // namespace zem::test
