// The configuration file: key=value lines holding one session's settings.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zem {

// Reads every line of the stream into the settings, then closes it. A line
// that cannot be taken leaves its setting as it was and the rest is still
// read: what was wrong is returned, a line of text for each, naming the
// source and the line ("host.vt, line 3: ...").
std::string config_read(std::FILE* stream, std::string_view source = "");
// Writes the settings to the named file: whole to a temporary beside it,
// synced, then renamed over it. False, with the old file as it was, when any
// of that fails.
bool config_write(const char* file_name);

}  // namespace zem
