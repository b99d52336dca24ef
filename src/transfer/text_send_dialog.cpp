// The Send Text File dialog: the file named in the field, the delays and
// the echo check box as the configuration keeps them, and Start.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/settings.h"
#include "transfer/text_send.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_start.h"

namespace zem {

namespace {

constexpr int kDelayDigits = 5;  // up to 65535 ms
constexpr int kSettingsItems[] = {kCharDelayField, kLineDelayField, kWaitEchoBox};

void text_box(Hwnd dialog, const char* text)
{
    ws_message_box(dialog, text, "Send Text File", MB_OK | MB_WARNING);
}

// The dialog's choices into the configuration, which File Save As then
// writes; false when a delay is not a number of milliseconds.
bool take_choices(Hwnd dialog)
{
    int char_delay = 0;
    int line_delay = 0;
    if (!ws_query_dlg_item_short(dialog, kCharDelayField, char_delay, false) ||
        !ws_query_dlg_item_short(dialog, kLineDelayField, line_delay, false))
        return false;
    settings.text_char_delay = std::uint16_t(char_delay);
    settings.text_line_delay = std::uint16_t(line_delay);
    settings.text_wait_echo = ws_query_button_checked(dialog, kWaitEchoBox);
    return true;
}

}  // namespace

void text_send_init(Hwnd dialog)
{
    for (int id : {kCharDelayField, kLineDelayField})
        ws_set_text_limit(dialog, id, kDelayDigits);
    ws_set_dlg_item_short(dialog, kCharDelayField, settings.text_char_delay, false);
    ws_set_dlg_item_short(dialog, kLineDelayField, settings.text_line_delay, false);
    ws_check_button(dialog, kWaitEchoBox, settings.text_wait_echo);
    ws_set_dlg_item_text(dialog, kFieldLine, "");
}

int text_send_start(Hwnd dialog)
{
    const std::string name = transfer_field_text(dialog);
    if (name.empty()) {
        text_box(dialog, "No File Name Specified!");
        return 0;
    }
    if (!take_choices(dialog)) {
        text_box(dialog, "Invalid Delay!");
        return 0;
    }
    std::error_code error;
    // A directory opens for reading here but has no lines to send.
    const bool regular = std::filesystem::is_regular_file(name, error);
    std::FILE* file = regular ? std::fopen(name.c_str(), "rbe") : nullptr;
    if (!file) {
        text_box(dialog, "Unable to Open File");
        return 0;
    }
    const std::int64_t size = std::int64_t(std::filesystem::file_size(name, error));
    lock_transfer_dialog(dialog);
    for (int id : kSettingsItems)
        ws_enable_item(dialog, id, false);
    const TextSendOptions options{settings.text_char_delay, settings.text_line_delay, settings.text_wait_echo};
    const int result = send_text_file(dialog, file, error ? 0 : size, options);
    std::fclose(file);
    return transfer_ended(dialog, result);
}

}  // namespace zem
