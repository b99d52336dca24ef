// Where a received file goes. The name the peer sends is only a suggestion:
// the file always lands inside the target directory.
#pragma once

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

}  // namespace zem
