// Byte strings for tests: seeded file contents, the same on every run, and
// bytes written out by value.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>

namespace zem::test {

inline std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 fill(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = char(fill() & 0xFF);
    return bytes;
}

// Every byte value four times over in order, then random bytes.
inline std::string test_data(std::size_t size, unsigned seed)
{
    std::string data = random_bytes(size, seed);
    for (std::size_t i = 0; i < size && i < 256 * 4; ++i)
        data[i] = char(i & 0xFF);
    return data;
}

// The bytes of the values, as a protocol's tables give them.
inline std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

}  // namespace zem::test
