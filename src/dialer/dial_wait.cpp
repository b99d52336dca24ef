#include "dialer/dial_wait.h"

#include "comm/com_port.h"
#include "dialer/dialer_flags.h"
#include "shell/ws.h"

namespace zem {

bool dial_stopped()
{
    return dialer.dial_abort || com.open_port == 0;
}

void dial_wait_pass(std::uint32_t deadline)
{
    // The quit stays queued for the loops outside.
    if (ws_quit_pending()) {
        dialer.dial_abort = true;
        return;
    }
    if (!pump_messages())
        com_wait_input(deadline);
}

void dial_pause(int quarters)
{
    ws_pause(std::uint32_t(quarters) * 250u, &dialer.dial_abort, false);
}

}  // namespace zem
