// The frame every dialog procedure shares: the initialisation message fills
// the controls, commands and control notifications go to their handlers and
// return 0, and every other message goes to the default dialog procedure
// unless the dialog takes it itself.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

// A handler the dialog does not need is left null.
struct DialogHandlers {
    void (*init)(Hwnd dialog) = nullptr;
    void (*command)(Hwnd dialog, int id) = nullptr;
    void (*control)(Hwnd dialog, int id, std::uint16_t notification) = nullptr;
    // Any other message; true when the dialog took it.
    bool (*other)(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) = nullptr;
};

MResult dialog_frame(const DialogHandlers& handlers, Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
