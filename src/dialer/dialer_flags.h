// Flags the dialer shares with the rest of the program.
#pragma once

namespace zem {

struct DialerFlags {
    bool line_connected = false;
    bool modem_initialised = false;  // cleared when a configuration is read
    bool dial_abort = false;
};

extern DialerFlags dialer;

}  // namespace zem
