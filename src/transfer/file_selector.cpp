/*
 * Lets the user browse directories, gather full paths in a list of chosen files and write them to
 * a list file. FILSEL passes its messages to run_dialog_frame with three handlers: one fills the
 * dialog, one follows selections and double-clicks in the lists, and one carries out the buttons.
 * The current directory and mask live in the dialog's own items and are read back at each step, so
 * those texts must be up to date before the next step. Ok writes the file first and dismisses the
 * dialog only when that succeeded.
 */
#include "transfer/file_selector.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "config/settings.h"
#include "shell/dialog_frame.h"
#include "transfer/download_dir.h"

namespace zem {

// Set by write_file_list and cleared by delete_file_list; an empty name means there is no list
// file to delete.
FileSelectorState file_selector;

namespace {

constexpr int kDirectory = 2001;
constexpr int kMask = 2003;
constexpr int kDirectories = 2004;
constexpr int kFiles = 2005;
constexpr int kAdd = 2006;
constexpr int kView = 2007;
constexpr int kChosen = 2008;

constexpr int kMaskLimit = 12;
constexpr int kPathLimit = 4096;
constexpr const char* kAllFiles = "*.*";

// The length of the UTF-8 character that starts at i.
std::size_t char_length(std::string_view s, std::size_t i)
{
    // Counts the continuation bytes (10xxxxxx) after the first byte: C3 A9 gives 2. The result is
    // at least 1, so the matcher always moves forward, even on malformed text.
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

bool same_letter(char a, char b)
{
    // tolower is undefined for negative values other than EOF, which bytes above 0x7F would be
    // where char is signed.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// * any run, ? any one character, letters in either case, as the file
// system of old matched; "*.*" picks every name, dot or none.
bool mask_matches(std::string_view mask, std::string_view name)
{
    if (mask == kAllFiles)
        return true;
    constexpr std::size_t kNone = std::string_view::npos;
    // `star` is the place of the last * in the mask and `resume` the place in the name where its
    // run ends for now. With "*.txt" and "a.b.txt" the run starts empty, grows over "a", fails
    // again at "b" after matching the first dot, grows to "a.b", and then ".txt" matches to the
    // end.
    std::size_t m = 0, n = 0, star = kNone, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || same_letter(mask[m], name[n]))) {
            // A ? takes a whole UTF-8 character, while a letter is compared byte by byte.
            n += mask[m] == '?' ? char_length(name, n) : 1;
            ++m;
        } else if (star != kNone) {
            // The last star takes one more character and the rest is tried again.
            resume += char_length(name, resume);
            n = resume;
            m = star + 1;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "ab*" accepts "ab"; anything else left in the mask
    // means the name was too short.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::string item_text(Hwnd dialog, int id)
{
    char text[kPathLimit + 1];
    ws_query_dlg_item_text(dialog, id, text, sizeof text);
    return text;
}

std::string joined(const std::string& directory, const std::string& name)
{
    // The root already ends in a slash, so "/" and "etc" give "/etc" and not "//etc".
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// ".." of the root is the root.
std::string parent_of(const std::string& directory)
{
    // "/home/me" gives "/home"; "/home" has its only slash at 0 and gives "/".
    const std::size_t cut = directory.find_last_of('/');
    return cut == std::string::npos || cut == 0 ? "/" : directory.substr(0, cut);
}

void list_directory(Hwnd dialog, const std::string& directory, const std::string& mask)
{
    // Both lists are rebuilt from nothing, which drops their selections. The mask applies to files
    // alone; directories are listed whatever it says.
    ws_lb_delete_all(dialog, kDirectories);
    ws_lb_delete_all(dialog, kFiles);
    // The way up stays open even from a directory that cannot be read.
    ws_lb_insert_sorted(dialog, kDirectories, ".");
    ws_lb_insert_sorted(dialog, kDirectories, "..");
    std::error_code error;
    // A failure to open or to advance ends the loop without an exception and keeps the names
    // listed so far.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A list line cannot hold a line end.
        if (name.find('\n') != std::string::npos)
            continue;
        // Kept apart from `error`, so that one entry that cannot be examined, such as a dangling
        // link, is passed over without ending the listing.
        std::error_code kind;
        if (it->is_directory(kind))
            ws_lb_insert_sorted(dialog, kDirectories, name.c_str());
        else if (it->is_regular_file(kind) && mask_matches(mask, name))
            ws_lb_insert_sorted(dialog, kFiles, name.c_str());
    }
}

// The folder the selector was last used in, else the home folder.
std::string first_directory()
{
    std::error_code error;
    // The remembered folder may have been removed since, so it is tested before use.
    if (settings.filedir[0] != '\0' && std::filesystem::is_directory(settings.filedir, error))
        return settings.filedir;
    return home_directory();
}

void init_dialog(Hwnd dialog)
{
    const std::string here = first_directory();
    ws_set_dlg_item_text(dialog, kDirectory, here.c_str());
    ws_set_text_limit(dialog, kMask, kMaskLimit);
    ws_set_dlg_item_text(dialog, kMask, kAllFiles);
    ws_lb_delete_all(dialog, kChosen);
    list_directory(dialog, here, kAllFiles);
    // Nothing is selected or chosen yet. control() enables Add and View on a selection, and add()
    // enables Ok.
    ws_enable_item(dialog, kAdd, false);
    ws_enable_item(dialog, kView, false);
    ws_enable_item(dialog, DID_OK, false);
    ws_set_focus(dialog, kDirectories);
}

void view(Hwnd dialog)
{
    const int selected = ws_lb_selection(dialog, kDirectories);
    if (selected == LIT_NONE)
        return;
    // "." keeps the directory and lists it again. As a change of the mask triggers nothing by
    // itself, this is also how a new mask takes effect.
    const std::string name = ws_lb_item_text(dialog, kDirectories, selected);
    std::string directory = item_text(dialog, kDirectory);
    if (name == "..")
        directory = parent_of(directory);
    else if (name != ".")
        directory = joined(directory, name);
    // Stored before anything else, since add() and ok() take the directory from this item.
    ws_set_dlg_item_text(dialog, kDirectory, directory.c_str());
    list_directory(dialog, directory, item_text(dialog, kMask));
    ws_set_focus(dialog, ws_lb_count(dialog, kFiles) > 0 ? kFiles : kDirectories);
    // The new listing has no selection, so neither button has anything to act on until the user
    // selects again.
    ws_enable_item(dialog, kView, false);
    ws_enable_item(dialog, kAdd, false);
}

void add(Hwnd dialog)
{
    const int selected = ws_lb_selection(dialog, kFiles);
    if (selected == LIT_NONE)
        return;
    // Built before the item is deleted, while `selected` still refers to it.
    const std::string path = joined(item_text(dialog, kDirectory), ws_lb_item_text(dialog, kFiles, selected));
    ws_lb_insert_sorted(dialog, kChosen, path.c_str());
    ws_lb_delete_item(dialog, kFiles, selected);
    if (ws_lb_count(dialog, kFiles) == 0) {
        ws_enable_item(dialog, kAdd, false);
        ws_set_focus(dialog, kDirectories);
    } else {
        ws_set_focus(dialog, kFiles);
    }
    ws_enable_item(dialog, DID_OK, true);
}

void remove_chosen(Hwnd dialog)
{
    const int selected = ws_lb_selection(dialog, kChosen);
    if (selected == LIT_NONE)
        return;
    // Only the chosen list changes; the name comes back to the file list when view() next lists
    // its directory.
    ws_lb_delete_item(dialog, kChosen, selected);
    if (ws_lb_count(dialog, kChosen) == 0)
        ws_enable_item(dialog, DID_OK, false);
}

void ok(Hwnd dialog)
{
    const int count = ws_lb_count(dialog, kChosen);
    if (count == 0) {
        ws_message_box(dialog, "No Files Selected!", "ZEM", MB_OK | MB_WARNING);
        return;
    }
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(ws_lb_item_text(dialog, kChosen, i));
    // The choice stays on the screen for another try.
    if (!write_file_list(paths)) {
        ws_message_box(dialog, "Unable to Create File List!", "ZEM", MB_OK | MB_WARNING);
        return;
    }
    // Kept whole or not at all: a cut path would lead somewhere else, and a
    // line end would end the configuration's line.
    const std::string directory = item_text(dialog, kDirectory);
    // Strictly less leaves room for the terminating null. The cast keeps UTF-8 bytes, negative
    // where char is signed, from counting as control characters.
    if (directory.size() < sizeof settings.filedir &&
        std::none_of(directory.begin(), directory.end(), [](char c) { return std::uint8_t(c) < 0x20; }))
        set_text(settings.filedir, directory);
    // The result 1 tells that a list file was written; Cancel gives 0.
    ws_dismiss_dlg(dialog, 1);
}

void command(Hwnd dialog, int id)
{
    switch (id) {
    case kAdd: add(dialog); break;
    case kView: view(dialog); break;
    case DID_OK: ok(dialog); break;
    case DID_CANCEL: ws_dismiss_dlg(dialog, 0); break;
    default: break;
    }
}

void control(Hwnd dialog, int id, std::uint16_t notification)
{
    // A list emptied by the program may report a change of selection too.
    const bool selected = notification == LN_SELECT && ws_lb_selection(dialog, id) != LIT_NONE;
    if (id == kDirectories && selected) {
        // Add and View exclude each other: a selection in one list enables its own button and
        // disables the other.
        ws_enable_item(dialog, kView, true);
        ws_enable_item(dialog, kAdd, false);
    } else if (id == kFiles && selected) {
        ws_enable_item(dialog, kAdd, true);
        ws_enable_item(dialog, kView, false);
    } else if (notification == LN_ENTER) {
        if (id == kDirectories)
            view(dialog);
        else if (id == kFiles)
            add(dialog);
        else if (id == kChosen)
            remove_chosen(dialog);
    }
}

constexpr DialogHandlers kHandlers{.init = init_dialog, .command = command, .control = control};

}  // namespace

MResult FILSEL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

bool write_file_list(const std::vector<std::string>& paths)
{
    // A writable array, because mkostemp puts the real name in place of the six X's. It creates
    // the file itself, so no existing file is overwritten.
    char name[] = "FLXXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0)
        return false;
    std::FILE* list = fdopen(fd, "w");
    if (!list) {
        // Until fdopen succeeds the descriptor must be closed here; afterwards fclose closes it
        // along with the stream.
        close(fd);
        std::remove(name);
        return false;
    }
    bool written = true;
    // Flushing after each path brings a write error out at once, and after the first failure
    // nothing more is written.
    for (const std::string& path : paths)
        written = written && std::fprintf(list, "%s\n", path.c_str()) >= 0 && std::fflush(list) == 0;
    // fclose stands first so that it runs even after a failed write; its own failure counts too.
    if (std::fclose(list) != 0 || !written) {
        std::remove(name);
        return false;
    }
    // Set only once the file is complete, so a failed attempt leaves the earlier name as it was.
    file_selector.file_list = name;
    return true;
}

void delete_file_list()
{
    if (file_selector.file_list.empty())
        return;
    std::remove(file_selector.file_list.c_str());
    // Clearing the name makes a second call do nothing.
    file_selector.file_list.clear();
}

}  // namespace zem
