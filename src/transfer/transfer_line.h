// The line during a transfer that needs every byte as it was sent: no XON/XOFF
// handling, no NUL stripping, and for XMODEM 8 data bits without parity; and
// the line as configured again afterwards.
#pragma once

#include "shell/ws.h"

namespace zem {

// Each returns 1, or 0 after an error box owned by the dialog.
int transfer_line_setup(Hwnd dialog);
int transfer_line_restore(Hwnd dialog);

}  // namespace zem
