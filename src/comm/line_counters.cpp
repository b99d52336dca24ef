/*
 * Counts bytes in one-second windows that move on only when a count or a rate query comes in, so
 * no timer is needed.
 */
#include "comm/line_counters.h"

#include "comm/clock.h"

namespace zem {

LineCounters line_counters;

namespace {

// Moves the window on to the second that holds now.
void roll(ByteCounter& c, std::uint32_t now)
{
    const std::uint32_t elapsed = now - c.window_start;
    if (elapsed < kRateWindowMs)
        return;
    // Window at 5000, now 6300: its count becomes last_second and the new window starts at 6000;
    // from 7000 on, last_second is 0.
    c.last_second = elapsed < 2 * kRateWindowMs ? c.in_window : 0;
    c.in_window = 0;
    c.window_start = now - elapsed % kRateWindowMs;
}

}  // namespace

void count_bytes(ByteCounter& counter, std::uint32_t now, int count)
{
    if (count <= 0)
        return;
    if (counter.total == 0)
        counter.window_start = now;
    roll(counter, now);
    counter.total += std::uint64_t(count);
    counter.in_window += std::uint32_t(count);
}

std::uint32_t byte_rate(const ByteCounter& counter, std::uint32_t now)
{
    ByteCounter c = counter;
    roll(c, now);
    return c.last_second;
}

}  // namespace zem
