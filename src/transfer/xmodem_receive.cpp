// The XMODEM receiver: blocks of 128 or 1024 bytes, checksum or CRC-16, into
// the file the dialog opened.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "comm/com_port.h"
#include "transfer/crc.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"

namespace zem {

namespace {

// Takes blocks off the line for XMODEM and YMODEM alike. xmodem_take_blocks sends a start byte,
// then loops: one header byte, the rest of the block checked by read_block, the data stored by
// write_block, the answer sent. Block count, check mode and buffered input live in the shared
// xmodem state, so xmodem_begin must have run first; a YMODEM batch runs it once for all its
// files.
constexpr int kStartSeconds = 10;
constexpr int kByteSeconds = 2;
constexpr int kMaxErrors = 10;  // on one block

enum class Read { good, failed, line_lost };

// One more error: false when the budget is spent and the sender has been
// told so.
bool count_error(int& errors)
{
    // With a limit of 10, nine errors are answered and the tenth sends CAN instead.
    if (++errors >= kMaxErrors) {
        com_put_char(kXmCan);
        return false;
    }
    return true;
}

// Reads the rest of a block after its header byte, showing what went wrong.
Read read_block(XmodemBlock& block, std::uint8_t expected)
{
    const int good_next = int(xmodem.xmodem_good_blocks + 1);
    int c = xmodem_read_byte(kByteSeconds);
    if (c == kXmGone)
        return Read::line_lost;
    if (c < 0) {
        xmodem_report("Timeout block %d during blocknum", good_next);
        return Read::failed;
    }
    block.number = c;
    // The block before again: its ACK was lost, or before the first a
    // YMODEM sender's block 0.
    const std::uint8_t repeated = std::uint8_t(expected - 1);
    // The subtraction wraps: with 0 expected, 255 is the one before. Such a block is still read to
    // its end, so its data is not taken for headers, and the caller answers it.
    if (c != expected && !(c == repeated && (xmodem.xmodem_good_blocks > 0 || expected == 1))) {
        xmodem_report("Expected blocknum %u, got %u", unsigned(expected), unsigned(c));
        return Read::failed;
    }
    if ((c = xmodem_read_byte(kByteSeconds)) == kXmGone)
        return Read::line_lost;
    if (c < 0) {
        xmodem_report("Timeout block %d during ~blocknum", good_next);
        return Read::failed;
    }
    if (c != 255 - block.number) {
        xmodem_report("Expected ~blocknum %u, got %u", unsigned(255 - block.number), unsigned(c));
        return Read::failed;
    }
    std::uint16_t crc = 0;
    std::uint8_t sum = 0;
    for (int i = 0; i < block.length; ++i) {
        if ((c = xmodem_read_byte(kByteSeconds)) < 0) {
            if (c == kXmGone)
                return Read::line_lost;
            xmodem_report("Timeout data recv, char #%d", i);
            return Read::failed;
        }
        block.data[i] = std::uint8_t(c);
        crc = crc16_update(crc, std::uint8_t(c));
        sum = std::uint8_t(sum + c);
    }
    if (xmodem.xmodem_crc_mode) {
        const int high = xmodem_read_byte(kByteSeconds);
        if (high == kXmGone)
            return Read::line_lost;
        if (high < 0) {
            xmodem_report("Timeout crc hibyte");
            return Read::failed;
        }
        const int low = xmodem_read_byte(kByteSeconds);
        if (low == kXmGone)
            return Read::line_lost;
        if (low < 0) {
            xmodem_report("Timeout %s", "crc lobyte");
            return Read::failed;
        }
        // The high byte comes first: 0x12 then 0x34 is 0x1234. The check covers the whole block,
        // padding included.
        const unsigned got = unsigned(high) << 8 | unsigned(low);
        if (got != crc) {
            xmodem_report("Expected crc %u, got %u", unsigned(crc), got);
            return Read::failed;
        }
    } else {
        const int got = xmodem_read_byte(kByteSeconds);
        if (got == kXmGone)
            return Read::line_lost;
        if (got < 0) {
            xmodem_report("Timeout %s", "checksum");
            return Read::failed;
        }
        if (got != sum) {
            xmodem_report("Expected checksum %u, got %u", unsigned(sum), unsigned(got));
            return Read::failed;
        }
    }
    return Read::good;
}

// The intake's file takes the block's data, up to what the sender said
// its length is; false when the disk refused it.
bool write_block(XmodemIntake& in, std::int64_t& total)
{
    const XmodemBlock& block = in.block;
    // A negative left means the length is not known and the block is kept whole. With 300 left,
    // short blocks write 128, 128 and 44 bytes; after that left is 0 and further blocks write
    // nothing.
    const int count = in.left < 0 ? block.length : int(std::min<std::int64_t>(in.left, block.length));
    if (in.left >= 0)
        in.left -= count;
    total += count;
    // Flushed at each block, so that a write error shows before the block is acknowledged.
    return std::fwrite(block.data, 1, std::size_t(count), in.file) == std::size_t(count) && std::fflush(in.file) == 0;
}

int ended_by_us()
{
    xmodem_cancel_twice();
    return 0;
}

}  // namespace

// Without a file this takes just block 0 and returns 1 with it unacknowledged in in.block; the
// caller sends the ACK. With a file it runs to EOT and leaves the file open for the caller to
// commit or abandon. 0 is a failure, -1 a stop by the user.
int xmodem_take_blocks(std::uint8_t start, XmodemIntake& in)
{
    XmodemState& x = xmodem;
    const std::uint8_t first = in.file ? 1 : 0;
    std::uint8_t expected = first;
    std::int64_t total = 0;
    int errors = 0;
    int last_percent = 0;
    XmodemBlock& block = in.block;
    com_put_char(start);
    for (;;) {
        if (transfer.transfer_abort) {
            xmodem_report("Cancelled by the user");
            // Half a second lets bytes under way arrive, to be dropped before the cancel goes out.
            ws_pause(500, nullptr, false);
            xmodem_drain_input();
            xmodem_cancel_twice();
            return -1;
        }
        const int c = xmodem_read_byte(kStartSeconds);
        if (c == kXmGone)
            return 0;
        if (c == kXmTimeout) {
            // The sender may not have started yet: ask again the same way.
            xmodem_report("Timeout during SOH");
            // Once blocks of a stream have come, a lost one cannot be asked for again.
            if (in.streaming && expected != first)
                return ended_by_us();
            // Between blocks the start byte serves as a NAK: a sender like
            // xmodem_send_acknowledged repeats its block on an answer other than ACK or CAN.
            if (!count_error(errors) || !xmodem_purge_send(start))
                return 0;
            continue;
        }
        if (c == kXmEot) {
            // This goes out before the caller commits the file, so a commit that fails is shown
            // here but not told to the sender.
            com_put_char(kXmAck);
            // Before a block 0 it is the last file's again: our ACK was lost.
            if (!in.file)
                continue;
            return 1;
        }
        if (c == kXmCan) {
            xmodem_report("Cancelled by the sender at block %d", int(x.xmodem_good_blocks + 1));
            return 0;
        }
        Read got;
        if (c == kXmStx || c == kXmSoh) {
            block.length = c == kXmStx ? kXmodemLongBlock : kXmodemShortBlock;
            got = read_block(block, expected);
        } else {
            xmodem_report("Bad SOH block %d: %#x", int(x.xmodem_good_blocks + 1), unsigned(c));
            got = Read::failed;
        }
        if (got == Read::line_lost)
            return 0;
        if (got == Read::failed) {
            if (in.streaming)
                return ended_by_us();
            // The purge waits for quiet first, so the rest of a broken block is not read as the
            // next header.
            if (!count_error(errors) || !xmodem_purge_send(kXmNak))
                return 0;
            continue;
        }
        if (block.number != expected) {
            if (block.number == 0 && x.xmodem_good_blocks == 0 && !in.batch) {
                xmodem_report("YMODEM sender: use Ymodem Receive");
                return ended_by_us();
            }
            // Our ACK of it was lost: the sender has it as not taken yet.
            com_put_char(kXmAck);
            continue;
        }
        ++x.xmodem_good_blocks;
        // The error budget is per block; a repeated block does not renew it.
        errors = 0;
        if (!in.file)
            return 1;
        if (!write_block(in, total)) {
            xmodem_report("Error on fwrite()");
            return ended_by_us();
        }
        xmodem_show_progress(total);
        if (const int percent = transfer_percent(total, in.size); percent != last_percent) {
            ws_set_dlg_item_short(x.dialog, kFieldPercent, percent, false);
            last_percent = percent;
        }
        if (!in.streaming)
            com_put_char(kXmAck);
        // Wraps from 255 to 0, as the block number on the line does.
        ++expected;
    }
}

int xmodem_receive(Hwnd dialog, std::FILE* file, int mode)
{
    // The check mode is set first and read back below for the start byte: 'C' asks for CRC-16, NAK
    // for a checksum.
    xmodem_begin(dialog, (mode & kXmodemCrc) != 0, true);
    XmodemIntake in;
    in.file = file;
    return xmodem_take_blocks(xmodem.xmodem_crc_mode ? kCrcRequest : kXmNak, in);
}

}  // namespace zem
