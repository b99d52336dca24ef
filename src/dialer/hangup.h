// Ending a call: by the modem's escape and hang-up command, or by dropping DTR.
#pragma once

#include "shell/ws.h"

namespace zem {

// "+++" after a guard time, then ATH.
void hangup_software();
// Drops DTR for a second on the open port; a line without DTR is closed
// and reopened instead.
void hangup_hardware(Hwnd window);

}  // namespace zem
