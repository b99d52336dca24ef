// Where a received file goes. The name the peer sends is only a suggestion:
// the file goes inside the target directory, under a name nothing has yet
// unless the user agreed to replace what is there.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zem {

// A character that text from the far end must not carry onto a screen or
// into a name as it is: a C0 or C1 control, DEL, or an invisible format
// character (bidi embeddings, overrides, isolates and marks, zero-width
// characters, tags), any of which can make a name look like another or
// drive the terminal that shows it.
bool hidden_char(char32_t code_point);

// The last path component of a name the peer sent (split at '/', '\', ':'
// and the extra separators given), ASCII lower-cased, with each hidden
// character and each byte of malformed UTF-8 made '_'; empty when nothing
// usable is left ("", "." or "..").
std::string received_name(std::string_view sent, std::string_view extra_separators = {});

// The name for a file the peer sent: received_name, or when that leaves
// nothing the first of "received.1", "received.2" ... nothing in the
// directory has now, so that one bad name does not end a batch.
std::string received_name_in(const std::string& directory, std::string_view sent,
                             std::string_view extra_separators = {});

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
