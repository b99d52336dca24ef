#include "shell/dialog_frame.h"

namespace zem {

MResult run_dialog_frame(const DialogHandlers& handlers, Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    switch (msg) {
    case WM_INITDLG:
        if (handlers.init)
            handlers.init(dialog);
        return 0;
    case WM_COMMAND:
        if (handlers.command)
            handlers.command(dialog, short1(mp1));
        else if (short1(mp1) == DID_OK && handlers.ok)
            handlers.ok(dialog);
        else if (short1(mp1) == DID_CANCEL)
            ws_dismiss_dlg(dialog, 0);
        return 0;
    case WM_CONTROL:
        if (handlers.control)
            handlers.control(dialog, short1(mp1), short2(mp1));
        return 0;
    default:
        if (handlers.other && handlers.other(dialog, msg, mp1, mp2))
            return 0;
        return ws_def_dlg_proc(dialog, msg, mp1, mp2);
    }
}

}  // namespace zem
