// The XMODEM receiver: blocks of 128 or 1024 bytes, checksum or CRC-16, into
// the file the dialog opened.
#include <cstdint>
#include <cstdio>

#include "comm/com_port.h"
#include "transfer/crc.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"

namespace zem {

namespace {

constexpr int kStartSeconds = 10;
constexpr int kByteSeconds = 2;
constexpr int kMaxErrors = 20;

struct Block {
    int number = 0;
    int complement = 0;
    int length = 0;
    std::uint8_t data[kXmodemLongBlock] = {};
};

enum class Read { good, failed, line_lost };

// One more error: false when the budget is spent and the sender has been
// told so.
bool count_error(int& errors)
{
    if (++errors > kMaxErrors) {
        com_put_char(kXmCan);
        return false;
    }
    return true;
}

void cancel_twice()
{
    const std::uint8_t cancel[2] = {kXmCan, kXmCan};
    xmodem_send_bytes(cancel, 2);
}

// Reads the rest of a block after its header byte, showing what went wrong.
Read read_block(Block& block, std::uint8_t expected)
{
    const int good_next = int(xmodem.xmodem_good_blocks + 1);
    int c = xmodem_read_byte(kByteSeconds);
    if (c == kXmLineLost)
        return Read::line_lost;
    if (c < 0) {
        xmodem_report("Timeout block %d during blocknum", good_next);
        return Read::failed;
    }
    block.number = c;
    const std::uint8_t repeated = std::uint8_t(expected - 1);
    if (c != expected && !(c == repeated && xmodem.xmodem_good_blocks > 0)) {
        xmodem_report("Expected blocknum %u, got %u", unsigned(expected), unsigned(c));
        return Read::failed;
    }
    if ((c = xmodem_read_byte(kByteSeconds)) == kXmLineLost)
        return Read::line_lost;
    if (c < 0) {
        xmodem_report("Timeout block %d during ~blocknum", good_next);
        return Read::failed;
    }
    block.complement = c;
    if (c != 255 - block.number) {
        xmodem_report("Expected ~blocknum %u, got %u", unsigned(255 - block.number), unsigned(c));
        return Read::failed;
    }
    std::uint16_t crc = 0;
    std::uint8_t sum = 0;
    for (int i = 0; i < block.length; ++i) {
        if ((c = xmodem_read_byte(kByteSeconds)) < 0) {
            if (c == kXmLineLost)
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
        if (high == kXmLineLost)
            return Read::line_lost;
        if (high < 0) {
            xmodem_report("Timeout crc hibyte");
            return Read::failed;
        }
        const int low = xmodem_read_byte(kByteSeconds);
        if (low == kXmLineLost)
            return Read::line_lost;
        if (low < 0) {
            xmodem_report("Timeout %s", "crc lobyte");
            return Read::failed;
        }
        const unsigned got = unsigned(high) << 8 | unsigned(low);
        if (got != crc) {
            xmodem_report("Expected crc %u, got %u", unsigned(crc), got);
            return Read::failed;
        }
    } else {
        const int got = xmodem_read_byte(kByteSeconds);
        if (got == kXmLineLost)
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

}  // namespace

int xmodem_receive(Hwnd dialog, std::FILE* file, int mode)
{
    XmodemState& x = xmodem;
    x.dialog = dialog;
    x.input_at = x.input_end = 0;
    std::uint8_t expected = 1;
    std::int64_t total = 0;
    int errors = 0;
    x.xmodem_crc_mode = (mode & kXmodemCrc) != 0;
    const std::uint8_t start = x.xmodem_crc_mode ? kCrcRequest : kXmNak;
    com_put_char(start);
    x.xmodem_error_shown = false;
    x.xmodem_good_blocks = 0;
    Block block;
    for (;;) {
        if (transfer.transfer_abort) {
            ws_pause(500, nullptr, false);
            xmodem_drain_input();
            cancel_twice();
            return -1;
        }
        const int c = xmodem_read_byte(kStartSeconds);
        if (c == kXmLineLost)
            return 0;
        if (c == kXmTimeout) {
            // The sender may not have started yet: ask again the same way.
            xmodem_report("Timeout during SOH");
            if (!count_error(errors))
                return 0;
            xmodem_purge_send(start);
            continue;
        }
        if (c == kXmEot) {
            com_put_char(kXmAck);
            return 1;
        }
        if (c == kXmCan) {
            xmodem_report("CAN block %d", int(x.xmodem_good_blocks + 1));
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
            if (!count_error(errors))
                return 0;
            xmodem_purge_send(kXmNak);
            continue;
        }
        if (block.number != expected) {
            // Our ACK of it was lost: the sender has it as not taken yet.
            com_put_char(kXmAck);
            continue;
        }
        total += block.length;
        ++x.xmodem_good_blocks;
        xmodem_show_progress(total);
        if (std::fwrite(block.data, 1, std::size_t(block.length), file) != std::size_t(block.length) ||
            std::fflush(file) != 0) {
            xmodem_report("Error on fwrite()");
            cancel_twice();
            return 0;
        }
        com_put_char(kXmAck);
        ++expected;
    }
}

}  // namespace zem
