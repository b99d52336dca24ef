// Control sequences (ESC [) and the escape sequences of VT100 and VT220 mode.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

constexpr int kMaxParams = 30;
constexpr int kParamSize = 15;

struct ParsedParameters {
    char params[kMaxParams][kParamSize]{};
    std::int16_t param_count = 1;
};

extern ParsedParameters parsed;

constexpr int kNoFinal = -1;

// Splits the control sequence in the escape buffer into parameters; returns
// its final byte, or kNoFinal.
int parse_parameters();
// Value of a parameter: blanks skipped, optional sign, digits.
int param_value(int k);
// n (default 1): the first value, 1 when below 1.
int param_n();

void execute_sequence(Hwnd window);
// Escape sequences other than ESC [ and the designations (the byte after ESC
// is byte 1 of the escape buffer).
void execute_escape(Hwnd window);
// SM and RM.
void set_modes(Hwnd window, bool set);
// ESC # 3, 4, 5, 6 and 8.
void execute_line_size(std::uint8_t kind);

}  // namespace zem
