// Ending a call: by the modem's escape and hang-up command, or by dropping DTR.
#pragma once

#include "shell/ws.h"

namespace zem {

// "+++" after a guard time, then ATH.
void hangup_software();
// Closes and reopens the port; closing drops DTR.
void hangup_hardware(Hwnd window);

}  // namespace zem
