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
    // The quit stays queued for the loops outside; taking it here again
    // and again would spin until the deadline.
    QueuedMessage next;
    if (ws_peek_msg(next, kNoWindow, false) && next.msg == WM_QUIT) {
        dialer.dial_abort = true;
        return;
    }
    if (!pump_messages())
        com_wait_input(deadline);
}

}  // namespace zem
