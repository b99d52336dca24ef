// Start in the XMODEM dialogs: the one file named in the field, sent or
// received on a line of 8 data bits without parity or flow characters.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "transfer/received_file.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/transfer_start.h"
#include "transfer/xmodem.h"

namespace zem {

namespace {

constexpr const char* kReceivedDefault = "xmodem.tmp";

void xmodem_box(Hwnd dialog, const char* text)
{
    ws_message_box(dialog, text, "Xmodem", MB_OK | MB_WARNING);
}

bool is_directory(const std::string& name)
{
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

// The file the user named, received into a temporary beside it. One that
// is there already is replaced only when the user says so, and only once
// the new one has come whole: XMODEM brings no name of its own, and a slip
// in the field must not cost a file. False after the user said no or the
// box that says it cannot be opened.
bool open_named_file(Hwnd dialog, const std::string& name, ReceivedFile& received)
{
    std::error_code error;
    const bool directory = is_directory(name);
    AtTarget at_target = AtTarget::keep;
    if (!directory && std::filesystem::exists(std::filesystem::symlink_status(name, error))) {
        if (ws_message_box(dialog, "OK to Overwrite Existing File?", "Xmodem", MB_YESNO | MB_ICONQUESTION) != MBID_YES)
            return false;
        at_target = AtTarget::replace;
    }
    if (directory || !received_file_open(received, name, at_target)) {
        xmodem_box(dialog, "Unable to Open File");
        return false;
    }
    return true;
}

// The protocol has ended: the line as configured again, then the result.
int xmodem_ended(Hwnd dialog, int result)
{
    if (transfer_line_restore(dialog) != 1) {
        transfer_dialogs.transfer_result = result;
        return 0;
    }
    return transfer_ended(dialog, result);
}

}  // namespace

int xmodem_send_start(Hwnd dialog)
{
    const std::string name = transfer_field_text(dialog);
    if (name.empty()) {
        xmodem_box(dialog, "No File Name Specified!");
        return 0;
    }
    // A directory opens for reading here but has no bytes to send.
    std::FILE* file = is_directory(name) ? nullptr : std::fopen(name.c_str(), "rbe");
    if (!file) {
        xmodem_box(dialog, "Unable to Open File");
        return 0;
    }
    if (transfer_line_setup(dialog) != 1) {
        std::fclose(file);
        return 0;
    }
    lock_transfer_dialog(dialog);
    const int result = xmodem_send(dialog, file, transfer_dialogs.xmodem_block_size);
    std::fclose(file);
    return xmodem_ended(dialog, result);
}

int xmodem_receive_start(Hwnd dialog)
{
    std::string name = transfer_field_text(dialog);
    if (name.empty()) {
        name = kReceivedDefault;
        ws_set_dlg_item_text(dialog, kFieldFileName, name.c_str());
    }
    ReceivedFile received;
    if (!open_named_file(dialog, name, received))
        return 0;
    lock_transfer_dialog(dialog);
    if (transfer_line_setup(dialog) != 1) {
        received_file_abandon(received);
        return 0;
    }
    int result = xmodem_receive(dialog, received.file, transfer_dialogs.xmodem_crc ? kXmodemCrc : 0);
    if (result != 1) {
        received_file_abandon(received);
    } else if (!received_file_commit(received)) {
        xmodem_report("Error on fwrite()");
        result = 0;
    } else if (received.target != name) {
        ws_set_dlg_item_text(dialog, kFieldFileName, received.target.c_str());
    }
    return xmodem_ended(dialog, result);
}

}  // namespace zem
