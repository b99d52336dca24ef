/*
 * Runs one Kermit operation in a modal headless dialog and returns its result with the final text
 * of the progress fields. The plan and the outcome pass between caller and dialog procedure
 * through one file-wide record, so only one run can be active at a time. A posted OK starts the
 * transfer, and a polling timer turns the byte count into a Cancel.
 */
#include "kermit_dialog.h"

#include <string>

#include "shell/ws.h"
#include "shell/ws_headless.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_flags.h"

namespace zem::test {
namespace {

constexpr int kTemplate = 250;  // any template: the fields are added to it
constexpr int kCancelTimer = 1;
constexpr std::uint32_t kCancelPollMs = 5;
constexpr int kFields[] = {kFieldFileName, kFieldBytes, kFieldPercent, kFieldMessage};

struct DialogRun {
    KermitPlan plan;
    KermitRun run;
    bool busy = false;
};

DialogRun dialog_run;

std::string field(Hwnd dialog, int id)
{
    char text[256];
    ws_query_dlg_item_text(dialog, id, text, sizeof text);
    return text;
}

MResult kermit_dialog_proc(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg == WM_TIMER && short1(mp1) == kCancelTimer) {
        // The leading zero lets an empty field parse as 0, while "200000" becomes "0200000", still
        // 200000 in base 10.
        if (std::stoll("0" + field(dialog, kFieldBytes)) >= dialog_run.plan.cancel_after_bytes)
            ws_post_msg(dialog, WM_COMMAND, DID_CANCEL, CMDSRC_PUSHBUTTON);
        return 0;
    }
    if (msg != WM_COMMAND)
        return ws_def_dlg_proc(dialog, msg, mp1, mp2);
    if (short1(mp1) == DID_CANCEL) {
        if (dialog_run.busy)
            transfer.transfer_abort = true;
        else
            ws_dismiss_dlg(dialog, 0);
    } else if (short1(mp1) == DID_OK && !dialog_run.busy) {
        // While this is set, another OK is ignored and Cancel raises the abort flag instead of
        // closing the dialog under the transfer.
        dialog_run.busy = true;
        if (dialog_run.plan.cancel_after_bytes >= 0)
            ws_start_timer(dialog, kCancelTimer, kCancelPollMs);
        const KermitPlan& p = dialog_run.plan;
        KermitRun& r = dialog_run.run;
        r.result = kermit_transfer(dialog, p.op, p.directory, p.file);
        ws_stop_timer(dialog, kCancelTimer);
        r.file = field(dialog, kFieldFileName);
        r.bytes = field(dialog, kFieldBytes);
        r.percent = field(dialog, kFieldPercent);
        r.message = field(dialog, kFieldMessage);
        dialog_run.busy = false;
        // The flag is global: left set, it would abort the next transfer.
        transfer.transfer_abort = false;
        ws_dismiss_dlg(dialog, 1);
    }
    return 0;
}

}  // namespace

KermitRun run_kermit_dialog(const KermitPlan& plan)
{
    // Clears the previous run's results and busy state.
    dialog_run = {};
    dialog_run.plan = plan;
    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        for (int id : kFields) {
            HeadlessControl c;
            c.kind = ControlKind::text;
            c.id = id;
            d.controls.push_back(c);
        }
        ws_post_msg(d.window, WM_COMMAND, DID_OK, CMDSRC_PUSHBUTTON);
    };
    ws_dlg_box(kNoWindow, kTemplate, kermit_dialog_proc);
    headless_ws.dialog_responder = nullptr;
    return dialog_run.run;
}

}  // namespace zem::test
