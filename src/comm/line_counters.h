// What the line has carried since it was opened: bytes each way, and how
// fast each went in the last whole second.
#pragma once

#include <cstdint>

namespace zem {

constexpr std::uint32_t kRateWindowMs = 1000;

struct ByteCounter {
    std::uint64_t total = 0;
    std::uint32_t window_start = 0;  // the second being counted
    std::uint32_t in_window = 0;
    std::uint32_t last_second = 0;   // bytes in the second before it
};

struct LineCounters {
    ByteCounter received;
    ByteCounter sent;
};

extern LineCounters line_counters;

void count_bytes(ByteCounter& counter, std::uint32_t now, int count);
// Bytes a second over the last whole second; 0 once nothing has come for
// that long.
std::uint32_t byte_rate(const ByteCounter& counter, std::uint32_t now);

}  // namespace zem
