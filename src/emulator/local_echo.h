// Local echo: with `echo` on, what the keyboard sends is shown as if the
// host had sent it, through host input, so the screen, the log and the
// printer take it alike.
#pragma once

#include <string>
#include <string_view>

#include "shell/ws.h"

namespace zem {

struct LocalEchoState {
    std::string pending;  // sent, not yet shown
};

extern LocalEchoState local_echo;

// Keeps what the keyboard has just sent for the screen, when `echo` is on.
void echo_sent(std::string_view bytes);
// Shows what is kept. A key can come while host input runs (in the transmit
// wait of a reply, say) and host input must not run inside itself: inside
// another loop the bytes wait for a call from the window's own loop.
void show_local_echo(Hwnd window);

}  // namespace zem
