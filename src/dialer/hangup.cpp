#include "dialer/hangup.h"

#include "comm/com_port.h"
#include "config/settings.h"

namespace zem {

namespace {

constexpr int kReplyPolls = 20;  // quarter seconds

}  // namespace

void hangup_software()
{
    // Without a line there is no modem to talk to, and every step would
    // only report the missing port.
    if (com.open_port == 0)
        return;
    sleep_quarters(6);  // the guard time of silence before the escape
    com_put_string("+++");
    sleep_quarters(4);
    for (int i = 0; i < kReplyPolls && com_rx_count() == 0; ++i)
        sleep_quarters(1);
    com_drain_input();
    com_put_string("ATH\r");
    sleep_quarters(4);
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
    if (com_set_dtr(false)) {
        sleep_quarters(4);
        com_set_dtr(true);
        return;
    }
    com_close();
    sleep_quarters(4);
    com_open(window);
}

}  // namespace zem
