// The frame every dialog procedure shares: WM_INITDLG fills the controls,
// commands and control notifications go to the dialog's handlers and return
// 0, and every other message goes to the default dialog procedure unless the
// dialog's own handler takes it. A dialog with only Ok and Cancel gives its
// Ok handler; Cancel then dismisses it with 0.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

struct DialogHandlers {
    void (*init)(Hwnd dialog) = nullptr;
    void (*ok)(Hwnd dialog) = nullptr;
    // Every command, for a dialog with more than Ok and Cancel.
    void (*command)(Hwnd dialog, int id) = nullptr;
    void (*control)(Hwnd dialog, int id, std::uint16_t notification) = nullptr;
    // Any other message; true when the dialog took it.
    bool (*other)(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) = nullptr;
};

MResult run_dialog_frame(const DialogHandlers& handlers, Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
