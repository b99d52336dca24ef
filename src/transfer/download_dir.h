// Where received files go and where the file selector opens: the places a
// Linux desktop keeps for them.
#pragma once

#include <optional>
#include <string>

namespace zem {

// DOWNLOAD_DIR, else the desktop's download folder (XDG_DOWNLOAD_DIR in
// user-dirs.dirs), else ~/Downloads when it exists; none: the current
// directory.
std::optional<std::string> download_directory();

// The home folder when it exists, else the current directory.
std::string home_directory();

}  // namespace zem
