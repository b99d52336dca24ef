// File Open: the *.VT files of the current directory and of the user's
// configuration folder; the chosen one is read and the line opened as it says.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "comm/com_port.h"
#include "config/config_dialogs.h"
#include "config/config_file.h"
#include "config/config_places.h"
#include "config/window_title.h"
#include "shell/dialog_frame.h"

namespace zem {

namespace {

constexpr int kDirectory = 3401;
constexpr int kFileList = 3402;
constexpr std::size_t kDirectoryLimit = 129;
constexpr std::size_t kNameLimit = 31;

// "*.VT" as the file system of old matched it: any case, dot files too.
bool is_config_file(const std::string& folder, const char* name)
{
    const std::size_t n = std::strlen(name);
    if (n < 3 || strcasecmp(name + n - 3, ".vt") != 0)
        return false;
    struct stat st;
    return stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name in both folders is listed once: the lookup takes the current
// directory's.
void list_files(Hwnd dialog)
{
    ws_lb_delete_all(dialog, kFileList);
    std::set<std::string> names;
    for (const std::string& folder : config_folders()) {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = readdir(dir))
            if (is_config_file(folder, entry->d_name))
                names.insert(entry->d_name);
        closedir(dir);
    }
    for (const std::string& name : names)
        ws_lb_insert_sorted(dialog, kFileList, name.c_str());
}

void init_dialog(Hwnd dialog)
{
    char cwd[4096];
    std::string shown = getcwd(cwd, sizeof cwd) ? cwd : "";
    ws_set_dlg_item_text(dialog, kDirectory, shown.substr(0, kDirectoryLimit).c_str());
    list_files(dialog);
}

void open_selected(Hwnd dialog)
{
    const int selected = ws_lb_selection(dialog, kFileList);
    if (selected == LIT_NONE)
        return;  // nothing chosen yet: the dialog waits for a choice
    ws_enable_item(dialog, DID_OK, false);
    ws_set_focus(dialog, DID_CANCEL);
    std::string problems;
    if (!read_config_file(ws_lb_item_text(dialog, kFileList, selected).substr(0, kNameLimit), problems)) {
        // The file read last is still the one in force.
        ws_message_box(dialog, "Config File Not Opened!", "zem", MB_OK | MB_WARNING);
        ws_dismiss_dlg(dialog, 0);
        return;
    }
    if (!problems.empty())
        ws_message_box(dialog, problems.c_str(), "ZEM", MB_OK | MB_WARNING);
    // A port whose line the file changed has been closed: this opens the new one.
    com_open(dialog);
    ws_dismiss_dlg(dialog, 1);
}

// A double click (or Enter) on a file opens it.
void control(Hwnd dialog, int id, std::uint16_t notification)
{
    if (id == kFileList && notification == LN_ENTER)
        open_selected(dialog);
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .ok = open_selected, .control = control};

}  // namespace

bool read_config_file(const std::string& name, std::string& problems)
{
    const std::string path = find_config_file(name);
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    problems = config_read(file, name);
    current_config.config_file_name = name_of(path);
    current_config.config_folder = folder_of(path);
    return true;
}

MResult LOADCFG(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
