// The screen to the clipboard as text, and the clipboard's text to the host.
#pragma once

#include "shell/ws.h"

namespace zem {

void clipboard_copy(Hwnd window);
void clipboard_paste(Hwnd window);

}  // namespace zem
