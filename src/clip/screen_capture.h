// Screen Image: the 24 screen rows to a file (dialog template 250).
#pragma once

#include "shell/ws.h"

namespace zem {

constexpr int kScreenCaptureDialog = 250;
constexpr int kCaptureFileName = 2303;

MResult SCRCAPTURE(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
