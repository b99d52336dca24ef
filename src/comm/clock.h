// The millisecond clock and the waits built on it. Every wait of the program
// goes through here, so tests can run with a simulated clock that jumps ahead
// to the deadline when nothing is ready.
#pragma once

#include <cstdint>

namespace zem {

struct ClockState {
    bool simulated = false;
    std::uint32_t simulated_now = 0;
    // The time of day, for what is shown or logged with a date.
    bool wall_simulated = false;
    std::int64_t simulated_wall_ms = 0;
    // When something with no descriptor to watch happens next (the modem
    // model on a mem: line answering): no wait sleeps past it.
    bool wake_set = false;
    std::uint32_t wake_at = 0;
    // Readable once a stop signal has come (-1: none): every wait that
    // blocks watches it too, so the signal's quit is seen at once.
    int stop_descriptor = -1;
};

extern ClockState clock_state;

// Milliseconds of the monotonic clock, in 32 bits: compare with deadline_passed.
std::uint32_t clock_ms();
// The local clock's time, in milliseconds since the epoch.
std::int64_t wall_clock_ms();
// Whether the deadline has come, correct across the 32-bit wrap.
inline bool deadline_passed(std::uint32_t now, std::uint32_t deadline)
{
    return std::int32_t(now - deadline) >= 0;
}

enum class WaitFor { input, output };

// Whether the descriptor is ready within timeout_ms (0: at once, -1: no
// limit); fd -1 watches nothing and only waits. A wait ends early, not
// ready, when a stop signal comes.
bool descriptor_ready(int fd, WaitFor what, int timeout_ms);

// Blocks until the descriptor is ready (fd -1: nothing to watch) or the
// deadline comes. Returns whether the descriptor became ready.
bool wait_until(int fd, WaitFor what, std::uint32_t deadline);

}  // namespace zem
