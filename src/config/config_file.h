// The configuration file: key=value lines holding one session's settings.
#pragma once

#include <cstdio>

namespace zem {

// Reads every line of the stream into the settings, then closes it.
void config_read(std::FILE* stream);
// Writes the settings to the named file: whole to a temporary beside it,
// synced, then renamed over it. False, with the old file as it was, when any
// of that fails.
bool config_write(const char* file_name);

}  // namespace zem
