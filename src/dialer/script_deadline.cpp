#include "dialer/script_deadline.h"

#include <algorithm>

#include "comm/clock.h"

namespace zem {

ScriptDeadline script_deadline(std::uint64_t ms)
{
    return {ms, clock_ms()};
}

bool deadline_reached(ScriptDeadline& deadline)
{
    const std::uint32_t now = clock_ms();
    // The waits look at least once a step, so the difference never wraps.
    const std::uint32_t gone = now - deadline.last;
    deadline.left_ms -= std::min<std::uint64_t>(deadline.left_ms, gone);
    deadline.last = now;
    return deadline.left_ms == 0;
}

std::uint32_t next_wake(const ScriptDeadline& deadline, std::uint32_t max_step)
{
    const std::uint32_t step = std::uint32_t(std::min<std::uint64_t>(deadline.left_ms, std::min(max_step, kLongestStepMs)));
    return deadline.last + step;
}

}  // namespace zem
