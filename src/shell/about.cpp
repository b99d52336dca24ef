/*
 * Dialog procedure that dismisses its dialog with result 1 on any WM_COMMAND.
 */
#include "shell/about.h"

namespace zem {

MResult ABOUT(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg == WM_COMMAND)
        ws_dismiss_dlg(dialog, 1);
    return ws_def_dlg_proc(dialog, msg, mp1, mp2);
}

}  // namespace zem
