// A transfer dialog for the protocol tests: the protocol runs inside it as
// it runs inside the Start handler, and the test reads the progress fields.
#pragma once

#include <functional>
#include <string>

#include "shell/ws.h"
#include "shell/ws_headless.h"
#include "transfer/transfer_flags.h"

namespace zem::test {

// A template with the four progress fields.
constexpr int kProgressTemplate = 210;

// Runs body(dialog) in an open dialog; the fields as they stood at its end
// stay readable through the returned copy.
inline HeadlessDialog run_in_dialog(const std::function<void(Hwnd)>& body)
{
    HeadlessDialog seen;
    headless_ws.dialog_responder = [&](HeadlessDialog& d) {
        const Hwnd dialog = d.window;
        // Room for a whole path in the file name field.
        ws_set_text_limit(dialog, kFieldFileName, 1024);
        body(dialog);
        if (HeadlessDialog* now = headless_dialog(dialog))
            seen = *now;
        ws_dismiss_dlg(dialog, 0);
    };
    ws_dlg_box(kNoWindow, kProgressTemplate, ws_def_dlg_proc);
    headless_ws.dialog_responder = nullptr;
    return seen;
}

inline std::string field(const HeadlessDialog& d, int id)
{
    for (const HeadlessControl& c : d.controls)
        if (c.id == id)
            return c.text;
    return "<no field>";
}

}  // namespace zem::test
