// The file selector (dialog template 200): the files to send are chosen from
// the directories and written, one full path a line, to a new list file in
// the current directory, which the Send dialog hands to the protocol.
#pragma once

#include <string>
#include <vector>

#include "shell/ws.h"

namespace zem {

constexpr int kFileSelectorDialog = 200;

struct FileSelectorState {
    // The list file the last Ok wrote; the Send dialog deletes it.
    std::string file_list;
};

extern FileSelectorState file_selector;

MResult FILSEL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

// Writes the paths to a new list file under a name no file has yet and keeps
// its name in `file_list`. False, with nothing left behind, when it cannot.
bool write_file_list(const std::vector<std::string>& paths);

// Deletes the list file, once the send it was made for is over.
void delete_file_list();

}  // namespace zem
