// What both XMODEM directions do on the line and in the dialog.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "comm/com_port.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"

namespace zem {

XmodemState xmodem;

namespace {

constexpr int kYieldMessages = 10;
constexpr std::uint32_t kPurgeQuietMs = 1000;  // as receivers wait: a second of quiet
// A host that keeps talking is answered all the same after this.
constexpr std::uint32_t kPurgeLimitMs = 10000;
constexpr int kBlocksBeforeClearing = 5;

// The first of two deadlines.
std::uint32_t earlier(std::uint32_t a, std::uint32_t b)
{
    return std::int32_t(a - b) < 0 ? a : b;
}

}  // namespace

int xmodem_read_byte(int seconds)
{
    return xmodem_read_byte_until(clock_ms() + std::uint32_t(seconds) * 1000u);
}

int xmodem_read_byte_until(std::uint32_t deadline)
{
    XmodemState& x = xmodem;
    if (x.input_at < x.input_end)
        return x.input[x.input_at++];
    // Silence ends a wait only before the wait would end by itself: a
    // sender's wait for its start keeps its own message.
    const std::uint32_t silent_at = x.heard_at + kXmSilenceMs;
    const bool silence_first = std::int32_t(silent_at - deadline) < 0;
    const int got = com_read_wait(x.input, int(sizeof x.input), silence_first ? silent_at : deadline,
                                  transfer.transfer_abort, kYieldMessages);
    switch (got) {
    case kComTimedOut:
        if (!silence_first)
            return kXmTimeout;
        xmodem_report("%s silent for %u seconds", x.far_end, unsigned(kXmSilenceMs / 1000));
        xmodem_cancel_twice();
        return kXmGone;
    // An abort ends the wait as if nothing had come.
    case kComStopped: return kXmTimeout;
    case kComLineLost: return kXmGone;
    default:
        x.heard_at = clock_ms();
        x.input_at = 1;
        x.input_end = got;
        return x.input[0];
    }
}

bool xmodem_purge_send(std::uint8_t b)
{
    XmodemState& x = xmodem;
    x.input_at = x.input_end = 0;
    const std::uint32_t limit = clock_ms() + kPurgeLimitMs;
    int c;
    do {
        c = xmodem_read_byte_until(earlier(clock_ms() + kPurgeQuietMs, limit));
        x.input_at = x.input_end;
    } while (c >= 0 && !deadline_passed(clock_ms(), limit));
    if (c == kXmGone)
        return false;
    com_put_char(b);
    return true;
}

void xmodem_send_bytes(const std::uint8_t* bytes, int count)
{
    const std::uint32_t start = clock_ms();
    com_write(bytes, count);
    xmodem.stalled = deadline_passed(clock_ms(), start + kTransmitWaitMs);
}

void xmodem_cancel_twice()
{
    if (xmodem.stalled)
        return;
    const std::uint8_t cancel[2] = {kXmCan, kXmCan};
    xmodem_send_bytes(cancel, 2);
}

void xmodem_drain_input()
{
    xmodem.input_at = xmodem.input_end = 0;
    com_drain_input();
}

void xmodem_begin(Hwnd dialog, bool crc, bool receiving)
{
    XmodemState& x = xmodem;
    x.dialog = dialog;
    x.input_at = x.input_end = 0;
    x.far_end = receiving ? "Sender" : "Receiver";
    x.heard_at = clock_ms();
    x.stalled = false;
    x.xmodem_crc_mode = crc;
    x.xmodem_error_shown = false;
    x.xmodem_good_blocks = 0;
}

void xmodem_report(const char* format, ...)
{
    XmodemState& x = xmodem;
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ws_set_dlg_item_text(x.dialog, kFieldMessage, text);
    x.xmodem_error_shown = true;
    x.xmodem_error_block = x.xmodem_good_blocks;
}

void xmodem_show_progress(std::int64_t total)
{
    XmodemState& x = xmodem;
    ws_set_dlg_item_text(x.dialog, kFieldBytes, std::to_string(total).c_str());
    if (x.xmodem_error_shown && x.xmodem_error_block + kBlocksBeforeClearing < x.xmodem_good_blocks) {
        ws_set_dlg_item_text(x.dialog, kFieldMessage, "");
        x.xmodem_error_shown = false;
    }
}

}  // namespace zem
