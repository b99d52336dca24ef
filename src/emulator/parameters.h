// The parameters of a control sequence: split from the escape buffer once,
// each kept as its string and its value.
#pragma once

#include <cstdint>

namespace zem {

constexpr int kMaxParams = 30;
constexpr int kParamSize = 15;        // at most 14 bytes and a NUL
constexpr int kLastScannedByte = 79;  // a final further on has no effect
constexpr int kNoFinal = -1;
constexpr int kLargestValue = 32767;  // longer runs of digits stop growing

struct ParsedParameters {
    // In arrival order: a private marker (first byte only), intermediates
    // and digits without leading zeros.
    char params[kMaxParams][kParamSize]{};
    std::int16_t param_count = 1;
    // The value of each parameter, as atoi reads its string.
    int values[kMaxParams]{};
};

extern ParsedParameters parsed;

// Splits the control sequence in the escape buffer into parameters; returns
// its final byte, or kNoFinal.
int parse_parameters();

// Parses a control sequence made of nothing but digits and separators
// straight from the bytes that follow ESC [, as parse_parameters would from
// the escape buffer. Returns the length up to and including the final, or 0
// when the bytes hold anything else first or end before a final.
int parse_plain_parameters(const std::uint8_t* bytes, int count);

// The value of a parameter string as atoi reads it (saturating).
int string_value(const char* p);

inline int param_value(int k)
{
    return parsed.values[k];
}

// n (default 1): the first value, 1 when below 1.
inline int param_n()
{
    return parsed.values[0] < 1 ? 1 : parsed.values[0];
}

// Functions that accept a '?' marker read it as '0'.
void take_private_marker(int k);

}  // namespace zem
