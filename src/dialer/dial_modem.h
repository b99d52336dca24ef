// The dial itself: the modem initialised once, the number dialled with
// retries, the line speed matched to the connection.
#pragma once

#include "shell/ws.h"

namespace zem {

// Runs the dial for the dialer dialog; 1 when connected, 0 when it stopped
// without a connection (after its box, with the attempts used up, aborted,
// or the line gone).
int dial_modem(Hwnd dialog);

}  // namespace zem
