// File Save as: the whole configuration under a name of the user's, with the
// session's identity fields.
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/config_dialogs.h"
#include "config/config_file.h"
#include "config/config_places.h"
#include "config/settings.h"
#include "config/window_title.h"
#include "shell/dialog_frame.h"

namespace zem {

namespace {

constexpr int kFileName = 3307;
constexpr int kSystemName = 3308;
constexpr int kPhone = 3309;
constexpr int kAnswerback = 3310;
constexpr int kLoginFile = 3311;

// Ties an entry field to the setting it edits. The pointer leads into the global settings record,
// so storing through it changes the live setting.
struct IdentityField {
    int id;
    char* field;
    std::size_t size;
    int limit;  // characters the field takes
};

// Limits stay below the array sizes, so what the user can type is stored uncut: 19 characters of
// phone in an array of 25. A new row's limit must also fit the 64-byte buffer in ok, NUL included.
const IdentityField identity_fields[] = {
    {kSystemName, settings.name, sizeof settings.name, 31},
    {kPhone, settings.phone, sizeof settings.phone, 19},
    {kAnswerback, settings.answerback, sizeof settings.answerback, 31},
    {kLoginFile, settings.login, sizeof settings.login, 31},
};

constexpr int kFileNameLimit = 31;

// Offers the current configuration's name and identity, so Ok without typing saves under the same
// name, once config_name has normalised it.
void init_dialog(Hwnd dialog)
{
    ws_set_text_limit(dialog, kFileName, kFileNameLimit);
    ws_set_dlg_item_text(dialog, kFileName, current_config.config_file_name.c_str());
    for (const IdentityField& f : identity_fields) {
        ws_set_text_limit(dialog, f.id, f.limit);
        ws_set_dlg_item_text(dialog, f.id, f.field);
    }
}

bool usable_name(const std::string& name)
{
    // An empty name is treated as a NUL first character, which the range test rejects. Characters
    // after the first are not examined.
    const auto first = static_cast<unsigned char>(name.empty() ? '\0' : name[0]);
    return first > ' ' && first < 0x7F;  // no blank, control character or 8-bit byte first
}

// Everything after the first dot becomes "VT", or ".VT" is added; then the
// whole name goes to lower case.
std::string config_name(std::string name)
{
    // "Work" and "Work.cfg" both give "work.vt", and "a.b.c" gives "a.vt", because the first dot
    // decides.
    const std::size_t dot = name.find('.');
    name = dot == std::string::npos ? name + ".VT" : name.substr(0, dot + 1) + "VT";
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Beside the configuration in force, else in the user's folder, made when
// it is not there yet.
std::string save_path(const std::string& name)
{
    std::string folder = current_config.config_folder;
    if (folder.empty()) {
        folder = user_config_folder();
        if (folder.empty())
            return name;
        std::error_code error;
        std::filesystem::create_directories(folder, error);  // a failure shows as the write's
    }
    return folder == "." ? name : folder + "/" + name;
}

void ok(Hwnd dialog)
{
    char typed[kFileNameLimit + 1];
    ws_query_dlg_item_text(dialog, kFileName, typed, sizeof typed);
    if (!usable_name(typed)) {
        ws_message_box(dialog, "No Filename Specified", "Save Config", MB_OK | MB_WARNING);
        return;
    }
    ws_enable_item(dialog, DID_OK, false);
    ws_set_focus(dialog, DID_CANCEL);
    for (const IdentityField& f : identity_fields) {
        char text[64];
        ws_query_dlg_item_text(dialog, f.id, text, f.limit + 1);
        set_text(f.field, f.size, text);
    }
    current_config.config_file_name = config_name(typed);
    const std::string path = save_path(current_config.config_file_name);
    if (config_write(path.c_str())) {
        current_config.config_file_name = name_of(path);
        current_config.config_folder = folder_of(path);
    } else
        ws_message_box(dialog, "File Not Opened!", "ZEM", MB_OK | MB_WARNING);
    ws_dismiss_dlg(dialog, 1);
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .ok = ok};

}  // namespace

MResult MAKECFG(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
