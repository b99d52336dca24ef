// The dialer dialog (410): the number to call, a status line, Go and Cancel.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

constexpr int kAutodialDialog = 410;
constexpr int kNumberField = 4103;
constexpr int kStatusLine = 4104;
constexpr int kNumberLimit = 24;  // characters taken from the number field

struct AutodialState {
    bool dial_busy = false;  // a dial runs: a second Go is ignored
    int dialog_result = 0;   // what the dialog closed with last: 1 connected
};

extern AutodialState autodial;

MResult AUTODIAL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
