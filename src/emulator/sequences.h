// Control sequences (ESC [) and the escape sequences of VT100 and VT220 mode.
#pragma once

#include <cstdint>

#include "emulator/parameters.h"
#include "shell/ws.h"

namespace zem {

void execute_sequence(Hwnd window);
// Carries out a control sequence of digits and separators that follows
// ESC [ in the bytes and ends there; returns its length, or 0 when the
// bytes hold anything else, and the sequence must be collected byte by byte.
int run_plain_control_sequence(Hwnd window, const std::uint8_t* bytes, int count);
// Escape sequences other than ESC [ and the designations (the byte after ESC
// is byte 1 of the escape buffer).
void execute_escape(Hwnd window);
// SM and RM.
void set_modes(Hwnd window, bool set);
// ESC # 3, 4, 5, 6 and 8.
void execute_line_size(std::uint8_t kind);

}  // namespace zem
