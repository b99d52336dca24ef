// Where a received file goes. The name the peer sends is only a suggestion:
// the file is always a new one, inside the target directory.
#pragma once

#include <cstdio>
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

// Creates a new file for the name in the directory for binary writing. When
// the name is taken, the last character before its extension is replaced by
// '0', '1' and on; an existing file or link is never opened. Returns null
// (errno set) when no candidate could be created; path is the last one tried.
std::FILE* create_received_file(const std::string& directory, const std::string& name, std::string& path);

}  // namespace zem
