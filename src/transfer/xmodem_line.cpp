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
constexpr int kPurgeSilence = 2;  // seconds
constexpr int kBlocksBeforeClearing = 5;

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
    const int got = com_read_wait(x.input, int(sizeof x.input), deadline, transfer.transfer_abort, kYieldMessages);
    switch (got) {
    // An abort ends the wait as if nothing had come.
    case kComTimedOut:
    case kComStopped: return kXmTimeout;
    case kComLineLost: return kXmLineLost;
    default:
        x.input_at = 1;
        x.input_end = got;
        return x.input[0];
    }
}

void xmodem_purge_send(std::uint8_t b)
{
    xmodem.input_at = xmodem.input_end = 0;
    int c;
    while ((c = xmodem_read_byte(kPurgeSilence)) >= 0) {
        xmodem.input_at = xmodem.input_end;
    }
    if (c != kXmLineLost)
        com_put_char(b);
}

void xmodem_send_bytes(const std::uint8_t* bytes, int count)
{
    com_write(bytes, count);
}

void xmodem_cancel_twice()
{
    const std::uint8_t cancel[2] = {kXmCan, kXmCan};
    xmodem_send_bytes(cancel, 2);
}

void xmodem_drain_input()
{
    xmodem.input_at = xmodem.input_end = 0;
    com_drain_input();
}

void xmodem_begin(Hwnd dialog, bool crc)
{
    XmodemState& x = xmodem;
    x.dialog = dialog;
    x.input_at = x.input_end = 0;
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
