#include "comm/clock.h"

#include <poll.h>
#include <cerrno>
#include <time.h>

namespace zem {

ClockState clock_state;

std::uint32_t clock_ms()
{
    if (clock_state.simulated)
        return clock_state.simulated_now;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Keeps the low 32 bits, so the value wraps about every 49.7 days.
    return std::uint32_t(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

std::int64_t wall_clock_ms()
{
    if (clock_state.wall_simulated)
        return clock_state.simulated_wall_ms;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool descriptor_ready(int fd, WaitFor what, int timeout_ms)
{
    // poll passes over a negative descriptor, either of the two.
    pollfd p[2] = {{fd, short(what == WaitFor::input ? POLLIN : POLLOUT), 0},
                   {timeout_ms != 0 ? clock_state.stop_descriptor : -1, POLLIN, 0}};
    return poll(p, 2, timeout_ms) > 0 && p[0].revents != 0;
}

bool wait_until(int fd, WaitFor what, std::uint32_t deadline)
{
    std::uint32_t now = clock_ms();
    // A wake that has passed is the business of whoever set it, not a
    // reason to stop waiting again and again.
    if (clock_state.wake_set && !deadline_passed(now, clock_state.wake_at) &&
        std::int32_t(clock_state.wake_at - deadline) < 0)
        deadline = clock_state.wake_at;
    if (deadline_passed(now, deadline))
        return fd >= 0 && descriptor_ready(fd, what, 0);
    if (clock_state.simulated) {
        bool ready = fd >= 0 && descriptor_ready(fd, what, 0);
        if (!ready)
            clock_state.simulated_now = deadline;
        return ready;
    }
    return descriptor_ready(fd, what, int(deadline - now));
}

}  // namespace zem
