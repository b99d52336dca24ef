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
inline int parse_plain_parameters(const std::uint8_t* bytes, int count)
{
    // A final beyond byte 79 of the buffer has no effect: such sequences go
    // the long way.
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + (count < kLastScannedByte - 1 ? count : kLastScannedByte - 1);
    int k = 0;
    for (;;) {
        while (p != end && *p == '0')  // leading zeros are not kept
            ++p;
        char* const param = parsed.params[k];
        char* out = param;
        // At most 14 digits: the value fits in 64 bits before it is pinned.
        std::int64_t value = 0;
        for (unsigned d; p != end && (d = unsigned(*p - '0')) <= 9; ++p) {
            if (out != param + kParamSize - 1) {
                *out++ = char(*p);
                value = value * 10 + d;
            }
        }
        if (p == end)
            return 0;
        *out = '\0';
        parsed.values[k] = int(value < kLargestValue ? value : kLargestValue);
        const std::uint8_t c = *p++;
        if (c == ';') {
            // After thirty parameters the last one goes on.
            if (k < kMaxParams - 1) {
                ++k;
                continue;
            }
            return 0;
        }
        if (c < 0x40 || c >= 0x80)
            return 0;
        parsed.param_count = std::int16_t(k + 1);
        return int(p - bytes);
    }
}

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
