// The dial itself: the modem initialised once, the number dialled with
// retries, the line speed matched to the connection.
#pragma once

#include "shell/ws.h"

namespace zem {

// Carriage returns that stop whatever the modem was doing: after a result
// that never came, and after a dial that did not connect.
constexpr const char* kStopModem = "\r\r\r\r\r";

// Runs the dial for the dialer dialog; 1 when connected, 0 when it stopped
// without a connection (after its box, with the attempts used up, aborted,
// or the line gone).
int dial_modem(Hwnd dialog);

}  // namespace zem
