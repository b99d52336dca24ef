// Where a received file goes. The name the peer sends is only a suggestion:
// the file goes inside the target directory, under a name nothing has yet
// unless the user agreed to replace what is there.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zem {

// The last path component of a name the peer sent (split at '/', '\', ':'
// and the extra separators given), lower-cased, with control bytes made
// '_'; empty when nothing usable is left ("", "." or "..").
std::string received_name(std::string_view sent, std::string_view extra_separators = {});

// The directory and the name joined with '/', or the name alone when the
// directory is empty.
std::string received_path(const std::string& directory, const std::string& name);

// Tries the path of the name in the directory, then its collision
// candidates (the last character before the extension replaced by '0',
// '1' and on), until `take` succeeds or fails with an errno other than
// EEXIST. True when it succeeded, with path the one taken; otherwise errno
// is set and path is the last one tried.
bool take_received_path(const std::string& directory, const std::string& name, std::string& path,
                        const std::function<bool(const std::string& path)>& take);

}  // namespace zem
