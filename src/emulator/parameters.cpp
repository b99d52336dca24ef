#include "emulator/parameters.h"

#include <algorithm>

#include "emulator/host_input.h"

namespace zem {

ParsedParameters parsed;

namespace {

bool is_marker(int c)
{
    return c == '<' || c == '=' || c == '>' || c == '?';
}

}  // namespace

int parse_parameters()
{
    const std::uint8_t* buffer = host.esc_buffer;
    const int end = std::min<int>(host.esc_count, kLastScannedByte + 1);
    int k = 0;
    int i = 2;
    for (;;) {
        // One parameter, up to its ';', the final or the end of what is read.
        char* param = parsed.params[k];
        int j = 0;
        int value = 0;
        bool digits_only = true;  // then the value is read on the way
        for (; i < end; ++i) {
            const int c = static_cast<signed char>(buffer[i]);
            if (unsigned(c - '0') <= 9) {
                if (j < kParamSize - 1 && !(c == '0' && j == 0)) {
                    param[j++] = char(c);
                    value = std::min(value * 10 + (c - '0'), kLargestValue);
                }
            } else if (c == ';') {
                // After thirty parameters further separators are ignored.
                if (k < kMaxParams - 1)
                    break;
            } else if (c >= 0x40) {
                break;
            } else if (is_marker(c)) {
                if (j == 0) {
                    param[j++] = char(c);
                    digits_only = false;
                }
            } else if (c >= 0x20 && c <= 0x2F && j < kParamSize - 1) {
                // Intermediates; controls and bytes from 0x80 up are no
                // part of a parameter.
                param[j++] = char(c);
                digits_only = false;
            }
        }
        param[j] = '\0';
        parsed.values[k] = digits_only ? value : string_value(param);
        if (i >= end || buffer[i] != ';')
            break;
        ++i;
        ++k;
    }
    parsed.param_count = std::int16_t(k + 1);
    return i < end ? buffer[i] : kNoFinal;
}

int string_value(const char* p)
{
    while (*p == ' ')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int v = 0;
    for (unsigned d; (d = unsigned(*p - '0')) <= 9; ++p)
        v = std::min(v * 10 + int(d), kLargestValue);
    return negative ? -v : v;
}

void take_private_marker(int k)
{
    if (parsed.params[k][0] == '?') {
        parsed.params[k][0] = '0';
        parsed.values[k] = string_value(parsed.params[k]);
    }
}

}  // namespace zem
