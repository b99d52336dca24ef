// File Open and Save as: a configuration file chosen from the current
// directory (340), or written under a name with the session's identity (330).
#pragma once

#include <string>

#include "shell/ws.h"

namespace zem {

constexpr int kSaveConfigDialog = 330;
constexpr int kOpenConfigDialog = 340;

// Reads the configuration file the name stands for (looked up as
// find_config_file does), which becomes the current one; false when there is
// no such file. What its lines had wrong is left in problems.
bool read_config_file(const std::string& name, std::string& problems);

MResult LOADCFG(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);
MResult MAKECFG(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
