// The XMODEM sender: the file the dialog opened, in blocks of 128 or 1024
// bytes, checked as the receiver's start byte asks. The steps YMODEM sends
// its files with as well.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/com_port.h"
#include "transfer/crc.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"

namespace zem {

namespace {

constexpr int kStartSeconds = 60;
constexpr int kAnswerSeconds = 15;
constexpr int kMaxErrors = 10;  // tries of one block
constexpr int kBlockOverhead = 5;  // header, number, complement, two check bytes
// A tail of no more than this goes in short blocks: less padding.
constexpr int kShortTail = kXmodemLongBlock - kXmodemShortBlock;
constexpr std::uint8_t kPad = 0x1A;  // SUB, the end of a file of old

// Up to n bytes of the file; -1 when the file refused the read.
int read_file_block(std::FILE* file, std::uint8_t* buffer, int n)
{
    const std::size_t got = std::fread(buffer, 1, std::size_t(n), file);
    return got < std::size_t(n) && std::ferror(file) ? -1 : int(got);
}

// A start byte that a text runs on into is a letter of the text.
bool start_stands_alone(const char* wanted)
{
    const XmodemState& x = xmodem;
    return x.input_at == x.input_end || std::strchr(wanted, x.input[x.input_at]) != nullptr;
}

// What the receiver sent while a streamed block went: CAN CAN stops the
// sender, anything else is ignored. kXmCancelled when the receiver
// cancelled, kXmGone when the line went, else 0.
int receiver_answer(bool& cancel)
{
    int c;
    while ((c = xmodem_read_byte(0)) >= 0) {
        if (c == kXmCan && cancel)
            return kXmCancelled;
        cancel = c == kXmCan;
    }
    return c == kXmGone ? kXmGone : 0;
}

std::int64_t file_size(std::FILE* file)
{
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : 0;
}

}  // namespace

int xmodem_sender_stopped()
{
    xmodem_report("Cancelled by the user");
    xmodem_drain_input();
    xmodem_cancel_twice();
    return -1;
}

int xmodem_sender_failed()
{
    com_put_char(kXmCan);
    return 0;
}

int xmodem_build_block(std::uint8_t* out, std::uint8_t number, const std::uint8_t* data, int count, int size)
{
    int at = 0;
    out[at++] = size == kXmodemLongBlock ? kXmStx : kXmSoh;
    out[at++] = number;
    out[at++] = std::uint8_t(255 - number);
    std::memcpy(out + at, data, std::size_t(count));
    std::memset(out + at + count, kPad, std::size_t(size - count));
    const std::uint8_t* block = out + at;
    at += size;
    if (xmodem.xmodem_crc_mode) {
        std::uint16_t crc = 0;
        for (int i = 0; i < size; ++i)
            crc = crc16_update(crc, block[i]);
        out[at++] = std::uint8_t(crc >> 8);
        out[at++] = std::uint8_t(crc);
    } else {
        std::uint8_t sum = 0;
        for (int i = 0; i < size; ++i)
            sum = std::uint8_t(sum + block[i]);
        out[at++] = sum;
    }
    return at;
}

int xmodem_wait_start(const char* wanted)
{
    const std::uint32_t deadline = clock_ms() + std::uint32_t(kStartSeconds) * 1000u;
    bool cancel = false;
    for (;;) {
        const int c = xmodem_read_byte_until(deadline);
        if (c < 0)
            return c;
        if (c == kXmCan && cancel)
            return kXmCancelled;
        cancel = c == kXmCan;
        if (c != 0 && std::strchr(wanted, c) && start_stands_alone(wanted))
            return c;
    }
}

int xmodem_no_start(int c)
{
    if (c == kXmGone)
        return 0;
    if (transfer.transfer_abort)
        return xmodem_sender_stopped();
    if (c == kXmCancelled) {
        xmodem_report("Cancelled by the receiver during startup");
        return 0;
    }
    xmodem_report("No startup %s", xmodem.xmodem_crc_mode ? "'C'" : "NAK");
    return xmodem_sender_failed();
}

int xmodem_send_acknowledged(const std::uint8_t* wire, int count, const char* where, int& errors)
{
    for (;;) {
        if (transfer.transfer_abort)
            return xmodem_sender_stopped();
        xmodem_send_bytes(wire, count);
        const int c = xmodem_read_byte(kAnswerSeconds);
        if (c == kXmGone)
            return 0;
        if (c == kXmAck)
            return 1;
        if (c == kXmCan) {
            xmodem_report("Cancelled by the receiver %s", where);
            return 0;
        }
        if (c == kXmTimeout)
            xmodem_report("Timeout %s", where);
        else
            xmodem_report("Non-ACK %s: %#x", where, unsigned(c));
        if (++errors >= kMaxErrors)
            return xmodem_sender_failed();
    }
}

int xmodem_send_file(std::FILE* file, XmodemSendMode mode)
{
    XmodemState& x = xmodem;
    std::uint8_t number = 1;
    std::int64_t total = 0;
    int last_percent = 0;
    bool cancel = false;
    const std::int64_t size = file_size(file);
    // Long blocks read one ahead to choose the size of the next.
    const int ahead = mode.long_blocks ? kXmodemLongBlock : kXmodemShortBlock;
    std::uint8_t data[kXmodemLongBlock];
    std::uint8_t wire[kXmodemLongBlock + kBlockOverhead];
    int have = 0;
    for (;;) {
        const int n = read_file_block(file, data + have, ahead - have);
        if (n < 0) {
            // A file that cannot be read is not sent as if it had ended.
            xmodem_report("Error on fread()");
            xmodem_drain_input();
            xmodem_cancel_twice();
            return 0;
        }
        have += n;
        if (have == 0)
            break;
        const int this_size = mode.long_blocks && have > kShortTail ? kXmodemLongBlock : kXmodemShortBlock;
        const int count = std::min(have, this_size);
        const int length = xmodem_build_block(wire, number, data, count, this_size);
        const std::string where = "after block " + std::to_string(x.xmodem_good_blocks + 1);
        if (mode.streaming) {
            if (transfer.transfer_abort)
                return xmodem_sender_stopped();
            xmodem_send_bytes(wire, length);
            if (transfer.transfer_abort)
                return xmodem_sender_stopped();
            // The block did not go, and a stream has no way to send it again.
            if (x.stalled) {
                xmodem_report("Receiver not taking data %s", where.c_str());
                return 0;
            }
            x.heard_at = clock_ms();
            if (const int answer = receiver_answer(cancel); answer == kXmCancelled) {
                xmodem_report("Cancelled by the receiver %s", where.c_str());
                return 0;
            } else if (answer == kXmGone) {
                return 0;
            }
        } else {
            int errors = 0;
            if (const int sent = xmodem_send_acknowledged(wire, length, where.c_str(), errors); sent != 1)
                return sent;
        }
        ++x.xmodem_good_blocks;
        total += mode.batch ? count : this_size;
        xmodem_show_progress(total);
        // A stream is acknowledged only at its end.
        const int percent = std::min(transfer_percent(total, size), mode.streaming ? 99 : 100);
        if (size > 0 && percent != last_percent)
            ws_set_dlg_item_short(x.dialog, kFieldPercent, percent, false);
        last_percent = percent;
        std::memmove(data, data + count, std::size_t(have - count));
        have -= count;
        ++number;
    }
    const std::uint8_t eot = kXmEot;
    int errors = 0;
    const int result = xmodem_send_acknowledged(&eot, 1, "during EOT", errors);
    if (result == 1 && size > 0 && last_percent != 100)
        ws_set_dlg_item_short(x.dialog, kFieldPercent, 100, false);
    return result;
}

int xmodem_send(Hwnd dialog, std::FILE* file, int block_size)
{
    XmodemState& x = xmodem;
    // The mode of the last transfer names the start byte that did not come.
    xmodem_begin(dialog, x.xmodem_crc_mode, false);
    const char wanted[] = {char(kCrcRequest), char(kXmNak), '\0'};
    const int start = xmodem_wait_start(wanted);
    if (start < 0)
        return xmodem_no_start(start);
    x.xmodem_crc_mode = start == kCrcRequest;
    xmodem_drain_input();
    XmodemSendMode mode;
    mode.long_blocks = block_size == kXmodemLongBlock;
    return xmodem_send_file(file, mode);
}

}  // namespace zem
