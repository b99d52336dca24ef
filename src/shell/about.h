// The About dialog (template 10).
#pragma once

#include "shell/ws.h"

namespace zem {

constexpr int kAboutDialog = 10;

MResult ABOUT(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
