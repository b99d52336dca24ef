#include "dialer/hangup.h"

#include "comm/com_port.h"
#include "config/settings.h"

namespace zem {

namespace {

constexpr int kReplyPolls = 20;  // quarter seconds
constexpr std::uint32_t kQuarterMs = 250;
constexpr std::uint32_t kDtrDropMs = 1000;

// The window goes on during the guard times; Escape gives the hang-up up.
bool guard_time(int quarters)
{
    return ws_pause(std::uint32_t(quarters) * kQuarterMs, nullptr, true);
}

}  // namespace

void hangup_software()
{
    // Without a line there is no modem to talk to, and every step would
    // only report the missing port.
    if (com.open_port == 0)
        return;
    // The modem's answers are the hang-up's, not the screen's.
    const LineReader reader;
    if (!guard_time(6))  // the guard time of silence before the escape
        return;
    com_put_string("+++");
    if (!guard_time(4))
        return;
    for (int i = 0; i < kReplyPolls && com_rx_count() == 0; ++i)
        if (!guard_time(1))
            return;
    com_drain_input();
    com_put_string("ATH\r");
    if (!guard_time(4))
        return;
    com_drain_input();
}

void hangup_hardware(Hwnd window)
{
    // With no port open there is no call, and reopening would open COM1 in
    // place of the port the settings name.
    if (com.open_port == 0)
        return;
    settings.port = com.open_port;
    // DTR drops on the open port, which stays ours all the while; a line
    // without DTR (a command's pseudo-terminal) is closed and opened again.
    // The drop is held its whole second, or the modem may not hang up.
    if (com_set_dtr(false)) {
        ws_pause(kDtrDropMs, nullptr, false);
        com_set_dtr(true);
        return;
    }
    com_close();
    ws_pause(kDtrDropMs, nullptr, false);
    com_open(window);
}

}  // namespace zem
