// File Open and Save as: a configuration file chosen from the current
// directory (340), or written under a name with the session's identity (330).
#pragma once

#include "shell/ws.h"

namespace zem {

constexpr int kSaveConfigDialog = 330;
constexpr int kOpenConfigDialog = 340;

MResult LOADCFG(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);
MResult MAKECFG(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
