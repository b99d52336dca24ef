// Qt key events as the physical keys of a PC keyboard, and from there as the
// key messages of our windows.
#pragma once

#include "shell/key_map.h"

class QKeyEvent;

namespace zem {

class TerminalView;

PhysicalKey physical_key(const QKeyEvent& event);

// Posts the key message of the event to the window; false when the key has
// none (a modifier alone, the release half of an auto-repeat).
bool post_key(Hwnd window, const QKeyEvent& event);

// Lets input methods and compose keys type into the view: what they commit
// is posted to the view's client as typed characters.
void accept_input_methods(TerminalView* view);

}  // namespace zem
