// Seeded file contents for the transfer tests, the same on every run.
#pragma once

#include <cstddef>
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

}  // namespace zem::test
