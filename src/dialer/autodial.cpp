#include "dialer/autodial.h"

#include "comm/com_port.h"
#include "config/settings.h"
#include "dialer/dial_modem.h"
#include "dialer/dialer_flags.h"
#include "shell/dialog_frame.h"

namespace zem {

AutodialState autodial;

namespace {

constexpr char kSpace = ' ';

void init_dialog(Hwnd dialog)
{
    ws_set_text_limit(dialog, kNumberField, kNumberLimit);
    ws_set_dlg_item_text(dialog, kStatusLine, "");
    ws_set_dlg_item_text(dialog, kNumberField, settings.phone);
    autodial.dial_busy = false;
    autodial.dialog_result = 0;
}

void go(Hwnd dialog)
{
    if (autodial.dial_busy)
        return;
    autodial.dial_busy = true;
    const int result = dial_modem(dialog);
    if (result == 0 && com.open_port != 0)
        com_put_string(kStopModem);
    autodial.dialog_result = result;
    ws_dismiss_dlg(dialog, result);
    dialer.dial_abort = false;
    autodial.dial_busy = false;
}

void command(Hwnd dialog, int id)
{
    if (id == DID_OK)
        go(dialog);
    else if (id == DID_CANCEL && autodial.dial_busy)
        dialer.dial_abort = true;  // the dial stops at its next look and closes the dialog
    else if (id == DID_CANCEL)
        ws_dismiss_dlg(dialog, 0);
}

// A click or the space bar while dialling stops the dial.
bool other(Hwnd, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (!autodial.dial_busy)
        return false;
    if (msg == WM_BUTTON1DOWN || (msg == WM_CHAR && key_event(mp1, mp2).ch == kSpace)) {
        dialer.dial_abort = true;
        return true;
    }
    return false;
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .command = command, .other = other};

}  // namespace

MResult AUTODIAL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
