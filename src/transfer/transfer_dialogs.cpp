/*
 * Runs the transfer dialogs from one table, whose rows give each protocol and direction its
 * template, procedure, mode setting and Start and Cancel handlers. open_transfer_dialog stores the
 * pair in `transfer`, and the message handlers look the row up again from there, so the pair must
 * stay as it is while the dialog is open. Start runs the whole protocol inside the command handler
 * and dismisses the dialog with what the handler returns. Messages handled meanwhile can only
 * raise transfer.transfer_abort, which the protocol has to notice by itself.
 */
#include "transfer/transfer_dialogs.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "comm/line_intake.h"
#include "config/dialog_choices.h"
#include "shell/dialog_frame.h"
#include "transfer/download_dir.h"
#include "transfer/file_selector.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_start.h"
#include "transfer/xmodem.h"

namespace zem {

TransferDialogState transfer_dialogs;

namespace {

constexpr int kTitle = 2101;
constexpr int kNote = 2113;

// Local paths and names are taken whole.
constexpr int kFieldLimit = 4096;

// Each pair is a button and the value its choice stores: with the second button, kermit_binary
// becomes 1.
constexpr RadioChoice kKermitModes[] = {{kFirstModeButton, 0}, {kSecondModeButton, 1}};
constexpr RadioChoice kXmodemBlockSizes[] = {{kFirstModeButton, kXmodemShortBlock},
                                             {kSecondModeButton, kXmodemLongBlock}};
constexpr RadioChoice kXmodemChecks[] = {{kFirstModeButton, 0}, {kSecondModeButton, 1}};
constexpr RadioChoice kYmodemModes[] = {{kFirstModeButton, 0}, {kSecondModeButton, 1}};

// The operations that also finish are the plain ones plus kKermitAndFinish, so a send and a get
// share this step; a receive does not use it.
int with_finish(Hwnd dialog, int op)
{
    return ws_query_button_checked(dialog, kFinishBox) ? op + kKermitAndFinish : op;
}

// The files come from the selector's list, not from the name field. The list is dropped however
// the transfer ended, before the result box shows.
int kermit_send(Hwnd dialog)
{
    const int op = with_finish(dialog, transfer_dialogs.kermit_binary ? kKermitSendBinary : kKermitSendText);
    lock_transfer_dialog(dialog);
    const int result = kermit_transfer(dialog, op, nullptr, file_selector.file_list.c_str());
    delete_file_list();
    return transfer_ended(dialog, result);
}

int kermit_receive(Hwnd dialog)
{
    const std::string directory = transfer_field_text(dialog);
    const int op = transfer_dialogs.kermit_binary ? kKermitReceiveBinary : kKermitReceiveText;
    lock_transfer_dialog(dialog);
    return transfer_ended(dialog, kermit_transfer(dialog, op, directory.c_str(), nullptr));
}

// The field holds a file specification for the host here, while the place for the files is the
// download directory noted when the dialog opened.
int kermit_get(Hwnd dialog)
{
    const std::string spec = transfer_field_text(dialog);
    if (spec.empty()) {
        ws_message_box(dialog, "No Filespec!", "Kermit", MB_OK | MB_WARNING);
        return 1;
    }
    const int op = with_finish(dialog, transfer_dialogs.kermit_binary ? kKermitGetBinary : kKermitGetText);
    lock_transfer_dialog(dialog);
    // The pointer passed below points into this shared state, so download_dir must not be assigned
    // while the transfer runs.
    const std::optional<std::string>& directory = transfer_dialogs.download_dir;
    return transfer_ended(dialog, kermit_transfer(dialog, op, directory ? directory->c_str() : nullptr, spec.c_str()));
}

// One transfer dialog: the protocol and direction it serves, its template
// and procedure, how it opens, and what Start and an early Cancel do.
struct TransferDialog {
    int protocol;
    int receive;
    int template_id;
    WindowProc procedure;
    // The setting the mode buttons choose (null: read at Start, or no
    // buttons), and the button checked at first (0: none).
    int TransferDialogState::*mode;
    std::span<const RadioChoice> modes;
    int first_mode;
    bool field_is_directory;  // the name field opens with the target directory
    bool finish_checked;
    // Returns only when the transfer is over; its value becomes the dialog's result.
    int (*start)(Hwnd dialog);
    void (*cancel)();  // Cancel before Start; null for nothing
    void (*init)(Hwnd dialog) = nullptr;  // the dialog's own fields as it opens
};

// A protocol and direction may have one row only, since the search stops at the first match.
const TransferDialog kTransferDialogs[] = {
    // Kermit opens on Binary: Text changes a binary file's bytes, while a
    // text file sent as binary only keeps the line ends it had.
    {kProtocolKermit, 0, kKermitSendDialog, XMITFIL, &TransferDialogState::kermit_binary, kKermitModes,
     kSecondModeButton, false, false, kermit_send, delete_file_list},
    {kProtocolKermit, 1, kKermitReceiveDialog, RECVFIL, &TransferDialogState::kermit_binary, kKermitModes,
     kSecondModeButton, true, false, kermit_receive, nullptr},
    {kProtocolKermitGet, 1, kKermitGetDialog, RECVFIL, &TransferDialogState::kermit_binary, kKermitModes,
     kSecondModeButton, false, true, kermit_get, nullptr},
    {kProtocolXmodem, 0, kXmodemSendDialog, XMITFIL, &TransferDialogState::xmodem_block_size, kXmodemBlockSizes,
     kFirstModeButton, false, false, xmodem_send_start, nullptr},
    {kProtocolXmodem, 1, kXmodemReceiveDialog, RECVFIL, &TransferDialogState::xmodem_crc, kXmodemChecks,
     kFirstModeButton, true, false, xmodem_receive_start, nullptr},
    {kProtocolZmodem, 0, kZmodemSendDialog, XMITFIL, nullptr, {}, 0, false, false, zmodem_send_start,
     delete_file_list},
    {kProtocolZmodem, 1, kZmodemReceiveDialog, RECVFIL, nullptr, {}, kSecondModeButton, true, false,
     zmodem_receive_start, nullptr},
    {kProtocolText, 0, kTextSendDialog, XMITFIL, nullptr, {}, 0, false, false, text_send_start, nullptr,
     text_send_init},
    {kProtocolYmodem, 0, kYmodemSendDialog, XMITFIL, nullptr, {}, 0, false, false, ymodem_send_start,
     delete_file_list},
    {kProtocolYmodem, 1, kYmodemReceiveDialog, RECVFIL, &TransferDialogState::ymodem_streaming, kYmodemModes,
     kFirstModeButton, true, false, ymodem_receive_start, nullptr},
};

// Null for a pair without a row, such as kProtocolText with receive 1; callers must test for it.
const TransferDialog* find_transfer_dialog(int protocol, int receive)
{
    for (const TransferDialog& d : kTransferDialogs)
        if (d.protocol == protocol && d.receive == receive)
            return &d;
    return nullptr;
}

// The dialog the menu opened, by the selectors it set.
const TransferDialog* current_dialog()
{
    return find_transfer_dialog(transfer.transfer_protocol, transfer.transfer_receive);
}

// One flag for each direction, not for each protocol: an XMODEM send and a Kermit send share
// xmit_busy.
bool& busy_flag(const TransferDialog& d)
{
    return d.receive ? transfer_dialogs.recv_busy : transfer_dialogs.xmit_busy;
}

std::string target_directory()
{
    const std::optional<std::string>& download = transfer_dialogs.download_dir;
    if (download && !download->empty())
        return *download;
    // With the error code given, a current directory that cannot be read yields an empty path
    // instead of an exception.
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

void init_dialog(Hwnd dialog)
{
    const TransferDialog* d = current_dialog();
    if (!d) {
        ws_dismiss_dlg(dialog, 0);
        return;
    }
    if (d->first_mode)
        ws_check_button(dialog, d->first_mode, true);
    // The setting goes back to the first button's value at each opening: an XMODEM send starts at
    // 128 again even if 1024 was chosen last time.
    if (int value = 0; d->mode && choice_of(d->modes, d->first_mode, value))
        transfer_dialogs.*d->mode = value;
    ws_set_dlg_item_text(dialog, kTitle, d->receive ? "File Transfer from Host to PC" : "File Transfer from PC to Host");
    ws_set_text_limit(dialog, kFieldFileName, kFieldLimit);
    // Must come before the name field is filled, because target_directory reads it.
    if (d->receive)
        transfer_dialogs.download_dir = download_directory();
    if (d->field_is_directory)
        ws_set_dlg_item_text(dialog, kFieldFileName, target_directory().c_str());
    if (d->finish_checked)
        ws_check_button(dialog, kFinishBox, true);
    ws_set_dlg_item_text(dialog, kFieldMessage, "");
    ws_set_dlg_item_text(dialog, kNote, "");
    if (d->init)
        d->init(dialog);
    transfer.transfer_abort = false;
    busy_flag(*d) = false;
    transfer_dialogs.transfer_result = 0;
    // Taken back at once, so that it starts this dialog and no later one. Start is posted, not
    // called, so that the dialog is set up before the protocol runs in it.
    if (transfer_dialogs.start_at_once) {
        transfer_dialogs.start_at_once = false;
        ws_post_msg(dialog, WM_COMMAND, MParam(DID_OK), CMDSRC_OTHER);
    }
}

// Every Start ends the dialog; one that comes while a transfer runs is not
// a second transfer.
void start(Hwnd dialog, const TransferDialog& d)
{
    bool& busy = busy_flag(d);
    if (busy)
        return;
    // Raised before the protocol runs: from here Cancel, the space bar and a click mean abort, and
    // a second Start is ignored.
    busy = true;
    {
        const LineReader reader;
        // The argument is evaluated first, so the dialog stays up for the whole transfer.
        ws_dismiss_dlg(dialog, d.start(dialog));
    }
    // A cancel that came too late must not reach the next transfer.
    transfer.transfer_abort = false;
    busy = false;
}

void command(Hwnd dialog, int id)
{
    const TransferDialog* d = current_dialog();
    if (!d)
        return;
    if (id == DID_OK) {
        start(dialog, *d);
    } else if (id == DID_CANCEL) {
        // The protocol is still using the dialog, so Cancel only raises the flag; start dismisses
        // the dialog once the protocol has returned.
        if (busy_flag(*d)) {
            transfer.transfer_abort = true;
            return;
        }
        if (d->cancel)
            d->cancel();
        ws_dismiss_dlg(dialog, 0);
    }
}

void control(Hwnd, int id, std::uint16_t notification)
{
    const TransferDialog* d = current_dialog();
    // Rows without a mode setting store nothing here.
    if (int value = 0; d && d->mode && notification == BN_CLICKED && choice_of(d->modes, id, value))
        transfer_dialogs.*d->mode = value;
}

// While a transfer runs, the space bar or a click in the dialog stops it.
bool abort_key_or_click(Hwnd, std::uint32_t msg, MParam mp1, MParam mp2)
{
    const TransferDialog* d = current_dialog();
    if (!d || !busy_flag(*d))
        return false;
    const KeyEvent key = key_event(mp1, mp2);
    // The release of the key does not count, only the press.
    const bool space = msg == WM_CHAR && (key.flags & KC_CHAR) && !(key.flags & KC_KEYUP) && key.ch == ' ';
    if (msg != WM_BUTTON1DOWN && !space)
        return false;
    transfer.transfer_abort = true;
    return true;
}

// Both procedures share these handlers; the direction comes from the selectors, not from which
// procedure was called.
constexpr DialogHandlers kHandlers{
    .init = init_dialog, .command = command, .control = control, .other = abort_key_or_click};

}  // namespace

MResult XMITFIL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

MResult RECVFIL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

int open_transfer_dialog(Hwnd owner, int protocol, int receive)
{
    const TransferDialog* d = find_transfer_dialog(protocol, receive);
    if (!d)
        return 0;
    // Set before the dialog opens, because init_dialog finds its row by them. An unknown pair has
    // returned above and leaves them alone.
    transfer.transfer_protocol = protocol;
    transfer.transfer_receive = receive;
    transfer.transfer_abort = false;
    return ws_dlg_box(owner, d->template_id, d->procedure);
}

int start_transfer_dialog(Hwnd owner, int protocol, int receive)
{
    transfer_dialogs.start_at_once = true;
    const int result = open_transfer_dialog(owner, protocol, receive);
    // When no dialog opened, nothing has taken the flag back, and the next dialog opened by hand
    // would start by itself.
    transfer_dialogs.start_at_once = false;
    return result;
}

std::string transfer_field_text(Hwnd dialog)
{
    // One more than the field's limit, for the terminating NUL.
    char text[kFieldLimit + 1];
    ws_query_dlg_item_text(dialog, kFieldFileName, text, sizeof text);
    return text;
}

void lock_transfer_dialog(Hwnd dialog)
{
    ws_enable_item(dialog, DID_OK, false);
    ws_set_focus(dialog, DID_CANCEL);
    for (int id : {kFirstModeButton, kSecondModeButton, kFinishBox})
        ws_enable_item(dialog, id, false);
}

// The return value tells that the transfer ran to an end, not that it succeeded: results 1 and 0
// both show a box and return 1, while -1 returns 0 without one. Success is read from
// transfer_result.
int transfer_ended(Hwnd dialog, int result)
{
    transfer_dialogs.transfer_result = result;
    if (result == -1)
        return 0;
    show_transfer_result(result, dialog);
    return 1;
}

// Anything but 1 counts as failure, so a caller must keep -1 away from here, as transfer_ended
// does.
void show_transfer_result(int result, Hwnd dialog)
{
    if (result == 1)
        ws_message_box(dialog, "File Transfer Complete", "ZEM", MB_OK | MB_INFORMATION);
    else
        ws_message_box(dialog, "File Transfer Failed!", "ZEM", MB_OK | MB_WARNING);
}

}  // namespace zem
