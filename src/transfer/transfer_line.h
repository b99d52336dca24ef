// The line during a transfer that needs every byte as it was sent: no XON/XOFF
// handling, no NUL stripping, and for XMODEM 8 data bits without parity; and
// the line as configured again afterwards. Hardware flow stays as configured.
#pragma once

#include "comm/line_device.h"
#include "shell/ws.h"

namespace zem {

// The control block's flow byte for a transfer: XON/XOFF and NUL stripping
// off, RTS/CTS as it was.
void transfer_flow(DeviceControlBlock& dcb);

// Each returns 1, or 0 after an error box owned by the dialog.
int transfer_line_setup(Hwnd dialog);
int transfer_line_restore(Hwnd dialog);
// The flow alone, for a protocol that runs on the character format as
// configured (Kermit, which prefixes the 8th bit under parity).
int transfer_flow_setup(Hwnd dialog);
int transfer_flow_restore(Hwnd dialog);

}  // namespace zem
