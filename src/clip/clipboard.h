// The screen to the clipboard as text, and the clipboard's text to the host.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

// What the last paste could not send, for the status line's notice.
struct PasteState {
    int left_out = 0;  // characters the host's character set has no byte for
    std::uint32_t left_out_at = 0;
};

extern PasteState paste;

void clipboard_copy(Hwnd window);
void clipboard_paste(Hwnd window);
// The middle button's paste: the primary selection, sent as a paste is.
void paste_selection(Hwnd window);

}  // namespace zem
