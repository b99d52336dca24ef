// XMODEM on the "mem:" line with a far end played by the test: blocks as
// they go, padding, retries, the error budget, the messages and aborts.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "support/after_write.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "transfer/crc.h"
#include "transfer/transfer_dialog.h"
#include "transfer/xmodem.h"

namespace zem::test {
namespace {

// A block as a sender puts it on the line.
std::string block(int number, const std::string& data, bool crc)
{
    std::string b;
    // Only a length of exactly 1024 gets the long-block header; anything else goes out as a short
    // block, so callers pass data already padded to 128 or 1024 bytes.
    b += char(data.size() == 1024 ? kXmStx : kXmSoh);
    b += char(number);
    // The number and its complement add up to 255: block 1 goes as 01 FE. Both are cut to a byte,
    // so block 256 would go as 00 FF.
    b += char(255 - number);
    b += data;
    if (crc) {
        std::uint16_t c = 0;
        for (char d : data)
            c = crc16_update(c, std::uint8_t(d));
        // The CRC covers the data alone, not the three header bytes, and goes high byte first.
        b += char(c >> 8);
        b += char(c & 0xFF);
    } else {
        // The sum wraps at 256: 128 bytes of 'x' (120) add up to 15360, which is 60 times 256, so
        // their checksum byte is 0.
        std::uint8_t sum = 0;
        for (char d : data)
            sum = std::uint8_t(sum + std::uint8_t(d));
        b += char(sum);
    }
    return b;
}

// Fixture for one transfer at a time on the in-memory line. Bytes for ZEM are queued in
// to_terminal, what ZEM writes piles up in from_terminal, and the after_write hook lets a test
// answer each write. Neither queue is emptied between transfers of one test, so tests that run
// several clear them where leftovers would matter.
class XmodemTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The tests compare elapsed milliseconds for equality, which holds only on a clock that
        // real time does not move.
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        ASSERT_EQ(com_open(kNoWindow), 1);
        mem_line.dcb.flow_replace = 0;
    }
    void TearDown() override
    {
        // Hooks may hold references to the test body's locals, which are gone by now, so the hook
        // is dropped before the rest of the teardown runs.
        after_write = nullptr;
        TempDirTest::TearDown();
    }
    // The bytes go in behind those still unread. A std::string carries its length, so NUL bytes in
    // a block arrive too.
    void arrive(const std::string& bytes)
    {
        mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end());
    }
    // The last byte ZEM wrote.
    static char last_sent() { return mem_line.from_terminal.empty() ? 0 : mem_line.from_terminal.back(); }

    int send_file(const std::string& data, int block_size)
    {
        make_file(path("out.bin"), data);
        std::FILE* file = std::fopen(path("out.bin").c_str(), "rb");
        // No test expects -99, so a transfer that never ran cannot pass for one that returned 1, 0
        // or -1.
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = xmodem_send(d, file, block_size); });
        std::fclose(file);
        return result;
    }
    int receive_file(int mode)
    {
        // Opening with "wb" empties the file, so a second transfer in the same test does not see
        // the first one's data.
        std::FILE* file = std::fopen(path("in.bin").c_str(), "wb");
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = xmodem_receive(d, file, mode); });
        // Closing flushes what stdio still holds; only then can the test compare the file's
        // contents.
        std::fclose(file);
        return result;
    }
    // Holds the dialog after the transfer has returned, so a test can still read its message, byte
    // count and percentage.
    HeadlessDialog dialog_;
};

// The far end as a receiver that takes every block and the EOT.
void accept_everything()
{
    // A block brings the record past three bytes, and each write from then on gets one ACK. The
    // EOT has its own condition because after an empty file it is the only byte there. The hook
    // captures nothing, so it stays valid once this function returns.
    after_write = [] {
        const char c = mem_line.from_terminal.back();
        if (c == char(kXmEot) || mem_line.from_terminal.size() > 3)
            mem_line.to_terminal.push_back(kXmAck);
    };
}

// The tail is padded with SUB; long blocks leave a short tail to 128-byte
// blocks, as senders do.
TEST_F(XmodemTest, TailIsPaddedWithSubInTheBlocksSendersUse)
{
    // After the first 1024 bytes, 1920 leaves 896, exactly seven short blocks, while 1921 leaves
    // 897, which goes as one long block. A tail of 76 fits a single short block.
    const struct {
        std::size_t size;
        int block_size;
        std::vector<int> blocks;  // the data of each block
    } cases[] = {
        {300, kXmodemShortBlock, {128, 128, 44}},
        {1100, kXmodemLongBlock, {1024, 76}},
        {1920, kXmodemLongBlock, {1024, 128, 128, 128, 128, 128, 128, 128}},
        {1921, kXmodemLongBlock, {1024, 897}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        mem_line.from_terminal.clear();
        mem_line.to_terminal.clear();
        // The request waits in the queue before the sender starts, and it selects the CRC; hence
        // the expected blocks are built with one.
        mem_line.to_terminal.push_back(kCrcRequest);
        accept_everything();
        const std::string data = test_data(c.size, 1);
        EXPECT_EQ(send_file(data, c.block_size), 1);
        std::string expected;
        std::size_t at = 0;
        int number = 1, total = 0;
        for (int count : c.blocks) {
            // A count above 128 means a long block: 897 bytes get 127 SUBs, while 44 bytes get 84
            // in a short one.
            const int size = count > kXmodemShortBlock ? kXmodemLongBlock : kXmodemShortBlock;
            expected += block(number++, data.substr(at, std::size_t(count)) + std::string(size - count, '\x1a'), true);
            at += std::size_t(count);
            total += size;
        }
        // A plain comparison keeps kilobytes of binary out of the failure message.
        EXPECT_TRUE(mem_line.from_terminal == expected + char(kXmEot));
        // The count includes the padding: the 300-byte file shows 384, the 1921-byte one 2048.
        EXPECT_EQ(field(dialog_, kFieldBytes), std::to_string(total));
        EXPECT_EQ(field(dialog_, kFieldPercent), "100");
    }
}

TEST_F(XmodemTest, EmptyFileIsALoneEot)
{
    mem_line.to_terminal.push_back(kXmNak);
    accept_everything();
    EXPECT_EQ(send_file("", kXmodemLongBlock), 1);
    EXPECT_EQ(mem_line.from_terminal, std::string(1, char(kXmEot)));
    // No block was sent, so the byte count was never filled in.
    EXPECT_EQ(field(dialog_, kFieldBytes), "");
}

TEST_F(XmodemTest, LongBlocksWithTheChecksumTheReceiverAsksFor)
{
    mem_line.to_terminal.push_back(kXmNak);
    accept_everything();
    const std::string data(1024, '\x11');
    EXPECT_EQ(send_file(data, kXmodemLongBlock), 1);
    EXPECT_EQ(mem_line.from_terminal, block(1, data, false) + char(kXmEot));
    // The flag still tells after the transfer which check the receiver asked for.
    EXPECT_FALSE(xmodem.xmodem_crc_mode);
}

TEST_F(XmodemTest, ReceiverTakesEitherBlockLengthInEitherMode)
{
    for (int mode : {0, kXmodemCrc}) {
        SCOPED_TRACE(mode);
        mem_line.from_terminal.clear();
        const std::string small(128, 's'), large(1024, '\0');
        // The whole transfer is queued beforehand, with a different length for each block, so the
        // receiver has to go by each block's header.
        arrive(block(1, large, mode != 0) + block(2, small, mode != 0) + char(kXmEot));
        EXPECT_EQ(receive_file(mode), 1);
        EXPECT_EQ(file_text(path("in.bin")), large + small);
        // One byte asks for the start, 'C' for CRC or NAK for the checksum; then come three ACKs,
        // for the two blocks and the EOT.
        EXPECT_EQ(mem_line.from_terminal, std::string(1, mode ? 'C' : char(kXmNak)) + "\x06\x06\x06");
        EXPECT_EQ(field(dialog_, kFieldBytes), "1152");
    }
}

// A lost ACK makes the sender send its block again: it is acknowledged
// and not written twice.
TEST_F(XmodemTest, BlockSentAgainAfterALostAckIsTakenOnce)
{
    const std::string one(128, '1'), two(128, '2');
    arrive(block(1, one, true) + block(1, one, true) + block(2, two, true) + char(kXmEot));
    EXPECT_EQ(receive_file(kXmodemCrc), 1);
    EXPECT_EQ(file_text(path("in.bin")), one + two);
    // Four ACKs: two for block 1, one for block 2 and one for the EOT.
    EXPECT_EQ(mem_line.from_terminal, "C\x06\x06\x06\x06");
    EXPECT_EQ(field(dialog_, kFieldMessage), "");
}

// A sender that never speaks is asked again after each time-out, and
// given up a minute after the start.
TEST_F(XmodemTest, SilentSenderIsAskedAgainForAMinute)
{
    const std::uint32_t start = clock_ms();
    EXPECT_EQ(receive_file(kXmodemCrc), 0);
    // Six requests in a minute are one every ten seconds on average; the two CANs then tell the
    // sender that it is over.
    EXPECT_EQ(mem_line.from_terminal, std::string(6, 'C') + "\x18\x18");
    EXPECT_EQ(field(dialog_, kFieldMessage), "Sender silent for 60 seconds");
    EXPECT_EQ(clock_ms() - start, kXmSilenceMs);
}

// Ten errors in a row on one block end the transfer; a block taken after
// nine starts the count again.
TEST_F(XmodemTest, ErrorsCountPerBlock)
{
    const std::string data(128, 'x');
    const struct {
        int blocks;
        int bad_tries;  // of each block before the good one
        int result;
        int naks;
    } cases[] = {
        {30, 9, 1, 30 * 9},
        {3, 10, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad_tries);
        mem_line.from_terminal.clear();
        int answers = 0;
        bool ended = false;
        after_write = [&] {
            const char sent = mem_line.from_terminal.back();
            // Only a request for a block is answered: the very first byte, a NAK or an ACK. The
            // closing CAN gets nothing.
            if (sent != char(kXmNak) && sent != char(kXmAck) && mem_line.from_terminal.size() > 1)
                return;
            // With nine bad tries, answers 0 to 8 are damaged copies of block 1, answer 9 is the
            // good one, and answer 10 starts block 2.
            const int number = answers / (c.bad_tries + 1) + 1;
            const bool bad = answers % (c.bad_tries + 1) < c.bad_tries;
            ++answers;
            if (number > c.blocks) {
                // The ACK for the EOT calls the hook once more; the flag keeps a second EOT out of
                // the queue.
                if (!ended)
                    arrive(std::string(1, char(kXmEot)));
                ended = true;
                return;
            }
            std::string next = block(number, data, false);
            // One flipped bit in the checksum leaves the header and length right, so the error is
            // purely a failed check.
            if (bad)
                next.back() = char(next.back() ^ 1);
            arrive(next);
        };
        EXPECT_EQ(receive_file(0), c.result) << field(dialog_, kFieldMessage);
        const std::string& sent = mem_line.from_terminal;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), char(kXmNak)), c.naks + 1);  // the first asks to start
        EXPECT_EQ(std::count(sent.begin(), sent.end(), char(kXmCan)), c.result == 1 ? 0 : 1);
        // The hook refers to variables of this loop pass and must not outlive them.
        after_write = nullptr;
        mem_line.to_terminal.clear();
    }
}

TEST_F(XmodemTest, ErrorTextStaysForFiveGoodBlocksAndGoesWithTheSixth)
{
    std::string frames = block(2, std::string(128, 'a'), true);  // out of order
    // These stray bytes follow the refused block and have to be thrown away before the next one;
    // read as a block start they would put another error in the message.
    frames += "later";
    int good = 0;
    std::string after_five;
    after_write = [&] {
        const char c = mem_line.from_terminal.back();
        if (c == char(kXmNak) || c == char(kXmAck)) {
            if (c == char(kXmAck))
                ++good;
            // The transfer is still running and dialog_ is not set until it ends, so the text is
            // read from the live dialog as the fifth ACK goes out.
            if (good == 5)
                after_five = field(*headless_dialog(xmodem.dialog), kFieldMessage);
            // The NAK finds good at 0 and brings block 1; each ACK then brings the next block, and
            // the sixth brings the EOT.
            arrive(good < 6 ? block(good + 1, std::string(128, 'b'), true) : std::string(1, char(kXmEot)));
        }
    };
    arrive(frames);
    EXPECT_EQ(receive_file(kXmodemCrc), 1);
    EXPECT_EQ(after_five, "Expected blocknum 1, got 2");
    EXPECT_EQ(field(dialog_, kFieldMessage), "");
}

TEST_F(XmodemTest, SenderWithoutAStartByteNamesTheOneOfTheLastMode)
{
    EXPECT_EQ(send_file("abc", kXmodemShortBlock), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "No startup NAK");
    EXPECT_EQ(mem_line.from_terminal, std::string(1, char(kXmCan)));
    // Nothing arrives to choose a mode, so the message follows whatever the flag held before;
    // setting it by hand stands in for an earlier CRC transfer.
    xmodem.xmodem_crc_mode = true;
    EXPECT_EQ(send_file("abc", kXmodemShortBlock), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "No startup 'C'");
}

// What a receiver says before its start byte is waited out: a banner (its
// letters are not start bytes), an echo, one CAN. CAN CAN stops the sender.
TEST_F(XmodemTest, SenderWaitsOutWhatComesBeforeTheStartByte)
{
    // "Connect" begins with the letter that requests CRC, yet must not start the transfer, and its
    // single CAN is followed by another byte, so it does not cancel.
    const struct {
        const char* before;
        int result;
        const char* message;
    } cases[] = {
        {"## Ready for binary (xmodem) download to 0x40200000 at 115200 bps...\r\n", 1, ""},
        {"Connect\r\n\x18\x06", 1, ""},
        {"## Ready\r\n\x18\x18", 0, "Cancelled by the receiver during startup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        mem_line.from_terminal.clear();
        arrive(c.before);
        // The real start byte comes last, with nothing behind it.
        if (c.result == 1)
            arrive("C");
        accept_everything();
        EXPECT_EQ(send_file("abc", kXmodemShortBlock), c.result);
        EXPECT_EQ(field(dialog_, kFieldMessage), c.message);
        // After a cancel during startup the sender writes nothing at all, not even a CAN of its
        // own.
        const std::string blocks = c.result == 1 ? block(1, "abc" + std::string(125, '\x1a'), true) + char(kXmEot) : "";
        EXPECT_EQ(mem_line.from_terminal, blocks);
        after_write = nullptr;
        mem_line.to_terminal.clear();
    }
}

TEST_F(XmodemTest, EndOfFileIsRetriedWithinTheErrorBudget)
{
    arrive("C");
    after_write = [] {
        // Each EOT is refused, so the sender repeats it ten times and then gives up with one CAN,
        // which the hook leaves unanswered.
        if (mem_line.from_terminal.back() == char(kXmEot))
            mem_line.to_terminal.push_back(kXmNak);
    };
    EXPECT_EQ(send_file("", kXmodemShortBlock), 0);
    EXPECT_EQ(mem_line.from_terminal, std::string(10, char(kXmEot)) + char(kXmCan));
    EXPECT_EQ(field(dialog_, kFieldMessage), "Non-ACK during EOT: 0x15");
}

// A receiver that stops answering is given up a minute after its last
// word, though each wait for it is shorter and the block goes again.
TEST_F(XmodemTest, SilentReceiverIsGivenUpAMinuteAfterItsLastWord)
{
    arrive("C");
    std::uint32_t last_word = 0;
    int blocks = 0;
    after_write = [&] {
        // The first two blocks are acknowledged; later writes, repeats of block 3 included, meet
        // silence. That leaves 256 bytes on the dialog.
        if (++blocks <= 2) {
            mem_line.to_terminal.push_back(kXmAck);
            last_word = clock_ms();
        }
    };
    EXPECT_EQ(send_file(std::string(1000, 'q'), kXmodemShortBlock), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Receiver silent for 60 seconds");
    // The minute runs from the last ACK, so sending the block again does not start it afresh.
    EXPECT_EQ(clock_ms() - last_word, kXmSilenceMs);
    EXPECT_EQ(field(dialog_, kFieldBytes), "256");
    EXPECT_TRUE(mem_line.from_terminal.ends_with("\x18\x18"));
}

TEST_F(XmodemTest, AbortWhileWaitingForTheEndIsTwoCans)
{
    arrive("C");
    after_write = [] {
        if (mem_line.from_terminal.back() == char(kXmEot))
            transfer.transfer_abort = true;
    };
    // An abort by the user returns -1, apart from the 0 of a failed transfer.
    EXPECT_EQ(send_file("", kXmodemShortBlock), -1);
    EXPECT_EQ(mem_line.from_terminal, std::string(1, char(kXmEot)) + "\x18\x18");
    EXPECT_EQ(field(dialog_, kFieldMessage), "Cancelled by the user");
}

TEST_F(XmodemTest, FileThatCannotBeReadOrWrittenFailsTheTransfer)
{
    std::filesystem::create_directory(path("dir"));
    // On Linux a directory opens for reading but every read from it fails, so the sender has to
    // tell a read error from the end of the file.
    std::FILE* dir = std::fopen(path("dir").c_str(), "rb");
    ASSERT_NE(dir, nullptr);
    arrive("C");
    int result = -99;
    HeadlessDialog d = run_in_dialog([&](Hwnd dialog) { result = xmodem_send(dialog, dir, kXmodemShortBlock); });
    std::fclose(dir);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field(d, kFieldMessage), "Error on fread()");
    // An EOT would tell the receiver that the file had arrived complete.
    EXPECT_EQ(mem_line.from_terminal.find(char(kXmEot)), std::string::npos);

    make_file(path("ro"), "");
    // The stream is open for reading only, so the first block cannot be written to it.
    std::FILE* ro = std::fopen(path("ro").c_str(), "rb");
    mem_line.from_terminal.clear();
    arrive(block(1, std::string(128, 'r'), false));
    d = run_in_dialog([&](Hwnd dialog) { result = xmodem_receive(dialog, ro, 0); });
    std::fclose(ro);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field(d, kFieldMessage), "Error on fwrite()");
    // The block is not acknowledged, since its data never reached the file; two CANs stop the
    // sender.
    EXPECT_EQ(mem_line.from_terminal, std::string(1, char(kXmNak)) + "\x18\x18");
}

TEST_F(XmodemTest, CanFromThePeerEndsEitherDirection)
{
    arrive("\x18\x18\x18\x18\x18");
    EXPECT_EQ(receive_file(0), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Cancelled by the sender at block 1");

    // CANs left over from the first half would cancel the second during its startup.
    mem_line.to_terminal.clear();
    arrive("C");
    // Each write replaces whatever is queued with five CANs, so the first block is answered by a
    // cancel.
    after_write = [] { mem_line.to_terminal.assign(5, kXmCan); };
    EXPECT_EQ(send_file("abc", kXmodemShortBlock), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Cancelled by the receiver after block 1");
}

TEST_F(XmodemTest, LineThatGoesAwayEndsTheTransferAtOnce)
{
    // The fault begins once the start request has gone out, so it meets the receiver as it looks
    // for the answer.
    after_write = [] { mem_line.faults.rx_queue = EIO; };
    const std::uint32_t start = clock_ms();
    EXPECT_EQ(receive_file(kXmodemCrc), 0);
    // The clock has not moved at all: a failed line is neither waited for nor retried.
    EXPECT_EQ(clock_ms(), start);
}

// A host that writes junk without a pause, a byte a millisecond, for ten
// minutes: whenever the line is looked at, what it wrote meanwhile is there.
class JunkHost final : public MemPeer {
public:
    void catch_up() override
    {
        // Adds one byte for each millisecond since the last call: 5 ms later, five bytes. The
        // signed difference stays right when the 32-bit clock wraps, and 600000 ms ends the
        // stream.
        for (; std::int32_t(clock_ms() - written_) > 0 && written_ - start_ < 600000; ++written_)
            mem_line.to_terminal.push_back(0x55);
    }
    // The host ignores whatever the receiver sends, its NAKs and CANs included.
    void heard(const std::uint8_t*, int) override {}
    void break_changed(bool) override {}
    void dtr_changed(bool) override {}
    void closed() override {}

private:
    // Must stay declared before written_, which is initialised from it.
    std::uint32_t start_ = clock_ms();
    std::uint32_t written_ = start_;
};

// Waiting for the junk to pause never ends: each wait keeps its deadline,
// and the errors end the transfer long before the host stops.
TEST_F(XmodemTest, HostThatNeverStopsTalkingDoesNotHoldTheReceiver)
{
    JunkHost junk;
    mem_line.peer = &junk;
    const std::uint32_t start = clock_ms();
    EXPECT_EQ(receive_file(kXmodemCrc), 0);
    // The line holds a plain pointer to a local object, so it is cleared before that object goes.
    mem_line.peer = nullptr;
    EXPECT_EQ(field(dialog_, kFieldMessage), "Bad SOH block 1: 0x55");
    // Five minutes is half the time the host talks, so the transfer ended by its own error count
    // and not because the junk ran out.
    EXPECT_LT(clock_ms() - start, 300000u);
}

}  // namespace
}  // namespace zem::test
