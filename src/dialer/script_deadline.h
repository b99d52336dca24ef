// Time-outs of up to eight digits of seconds, more than three years: longer
// than the 32-bit millisecond clock runs before it wraps, so they are counted
// down in steps that the wrap-safe compare can take.
#pragma once

#include <cstdint>

namespace zem {

struct ScriptDeadline {
    std::uint64_t left_ms = 0;
    std::uint32_t last = 0;  // the clock when left_ms was counted
};

// A deadline the given number of milliseconds from now.
ScriptDeadline script_deadline(std::uint64_t ms);
// Counts down the time gone since the last look; whether it has all gone.
bool deadline_reached(ScriptDeadline& deadline);
// The clock value for a blocking wait to wake at: the deadline, or sooner
// when it is more than max_step away.
std::uint32_t next_wake(const ScriptDeadline& deadline, std::uint32_t max_step);

// The longest step: well inside the half of the clock's range that
// deadline_passed can tell apart.
constexpr std::uint32_t kLongestStepMs = 1u << 30;

}  // namespace zem
