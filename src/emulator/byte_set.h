// A set of 7-bit bytes built at compile time from a string, for the tables
// of finals the interpreters look bytes up in.
#pragma once

namespace zem {

struct ByteSet {
    bool has[128]{};

    bool contains(int b) const { return b >= 0 && b < 128 && has[b]; }
};

constexpr ByteSet byte_set(const char* bytes)
{
    ByteSet set;
    for (; *bytes; ++bytes)
        set.has[int(*bytes)] = true;
    return set;
}

}  // namespace zem
