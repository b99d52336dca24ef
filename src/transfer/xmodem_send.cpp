// The XMODEM sender: the file the dialog opened, in blocks of 128 or 1024
// bytes, checked as the receiver's start byte asks.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "comm/com_port.h"
#include "transfer/crc.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"

namespace zem {

namespace {

constexpr int kStartSeconds = 60;
constexpr int kAnswerSeconds = 15;
constexpr int kMaxErrors = 20;
constexpr int kBlockOverhead = 5;  // header, number, complement, two check bytes

// Up to n bytes of the file; -1 when the file refused the read.
int xmodem_read_block(std::FILE* file, std::uint8_t* buffer, int n)
{
    const std::size_t got = std::fread(buffer, 1, std::size_t(n), file);
    return got < std::size_t(n) && std::ferror(file) ? -1 : int(got);
}

std::int64_t file_size(std::FILE* file)
{
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : 0;
}

int stopped()
{
    xmodem_drain_input();
    const std::uint8_t cancel[2] = {kXmCan, kXmCan};
    xmodem_send_bytes(cancel, 2);
    return -1;
}

int failed()
{
    com_put_char(kXmCan);
    return 0;
}

// The block as it goes on the line: header, number, complement, data, check.
int build_block(std::uint8_t* out, std::uint8_t number, const std::uint8_t* data, int size)
{
    int at = 0;
    out[at++] = size == kXmodemLongBlock ? kXmStx : kXmSoh;
    out[at++] = number;
    out[at++] = std::uint8_t(255 - number);
    std::memcpy(out + at, data, std::size_t(size));
    at += size;
    if (xmodem.xmodem_crc_mode) {
        std::uint16_t crc = 0;
        for (int i = 0; i < size; ++i)
            crc = crc16_update(crc, data[i]);
        out[at++] = std::uint8_t(crc >> 8);
        out[at++] = std::uint8_t(crc);
    } else {
        std::uint8_t sum = 0;
        for (int i = 0; i < size; ++i)
            sum = std::uint8_t(sum + data[i]);
        out[at++] = sum;
    }
    return at;
}

}  // namespace

int xmodem_send(Hwnd dialog, std::FILE* file, int block_size)
{
    XmodemState& x = xmodem;
    x.dialog = dialog;
    x.input_at = x.input_end = 0;
    if (block_size != kXmodemLongBlock)
        block_size = kXmodemShortBlock;
    std::uint8_t number = 1;
    std::int64_t total = 0;
    int errors = 0;
    int last_percent = 0;
    const std::int64_t size = file_size(file);

    const int start = xmodem_read_byte(kStartSeconds);
    if (start == kXmLineLost)
        return 0;
    if (transfer.transfer_abort)
        return stopped();
    if (start == kXmTimeout) {
        xmodem_report("No startup %s", x.xmodem_crc_mode ? "'C'" : "NAK");
        return failed();
    }
    if (start != kCrcRequest && start != kXmNak) {
        xmodem_report("Invalid startup character!");
        return failed();
    }
    x.xmodem_crc_mode = start == kCrcRequest;
    xmodem_drain_input();
    x.xmodem_error_shown = false;
    x.xmodem_good_blocks = 0;

    std::uint8_t data[kXmodemLongBlock];
    std::uint8_t wire[kXmodemLongBlock + kBlockOverhead];
    int n = xmodem_read_block(file, data, block_size);
    while (n > 0) {
        if (transfer.transfer_abort)
            return stopped();
        std::memset(data + n, 0, std::size_t(block_size - n));
        xmodem_send_bytes(wire, build_block(wire, number, data, block_size));
        const int c = xmodem_read_byte(kAnswerSeconds);
        const int block = int(x.xmodem_good_blocks + 1);
        if (c == kXmLineLost)
            return 0;
        if (c == kXmAck) {
            ++x.xmodem_good_blocks;
            total += block_size;
            xmodem_show_progress(total);
            if (size > 0) {
                const int percent = transfer_percent(total, size);
                if (percent != last_percent)
                    ws_set_dlg_item_short(dialog, kFieldPercent, percent, false);
                last_percent = percent;
            }
            n = xmodem_read_block(file, data, block_size);
            ++number;
            continue;
        }
        if (c == kXmCan) {
            xmodem_report("CAN after block %d", block);
            return 0;
        }
        if (c == kXmTimeout)
            xmodem_report("Timeout after block %d", block);
        else
            xmodem_report("Non-ACK after block %d: %#x", block, unsigned(c));
        if (++errors > kMaxErrors)
            return failed();
    }
    if (n < 0) {
        // A file that cannot be read is not sent as if it had ended.
        xmodem_report("Error on fread()");
        stopped();
        return 0;
    }
    for (;;) {
        if (transfer.transfer_abort)
            return stopped();
        com_put_char(kXmEot);
        const int c = xmodem_read_byte(kAnswerSeconds);
        if (c == kXmLineLost)
            return 0;
        if (c == kXmAck)
            return 1;
        if (c == kXmCan) {
            xmodem_report("CAN during EOT");
            return 0;
        }
        if (c == kXmTimeout)
            xmodem_report("Timeout during EOT");
        else
            xmodem_report("Non-ACK during EOT: %#x", unsigned(c));
        if (++errors > kMaxErrors)
            return failed();
    }
}

}  // namespace zem
