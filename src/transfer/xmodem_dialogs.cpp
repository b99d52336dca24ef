// Start in the XMODEM dialogs: the one file named in the field, sent or
// received on a line of 8 data bits without parity or flow characters.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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

// The file the user named, new, for binary writing. One that is there
// already is replaced only when the user says so: XMODEM brings no name of
// its own, and a slip in the field must not cost a file. Null after the
// user said no or the box that says it cannot be opened.
std::FILE* create_named_file(Hwnd dialog, const std::string& name)
{
    std::FILE* file = std::fopen(name.c_str(), "wbxe");
    if (!file && errno == EEXIST && !is_directory(name)) {
        if (ws_message_box(dialog, "OK to Overwrite Existing File?", "Xmodem", MB_YESNO | MB_ICONQUESTION) != MBID_YES)
            return nullptr;
        file = std::fopen(name.c_str(), "wbe");
    }
    if (!file)
        xmodem_box(dialog, "Unable to Open File");
    return file;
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
    std::FILE* file = create_named_file(dialog, name);
    if (!file)
        return 0;
    lock_transfer_dialog(dialog);
    if (transfer_line_setup(dialog) != 1) {
        std::fclose(file);
        std::remove(name.c_str());
        return 0;
    }
    const int result = xmodem_receive(dialog, file, transfer_dialogs.xmodem_crc ? kXmodemCrc : 0);
    // What came before a failure stays on disk.
    std::fclose(file);
    return xmodem_ended(dialog, result);
}

}  // namespace zem
