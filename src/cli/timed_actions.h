// What a tool does at given times while the program runs its own loops (a
// dial, a script): a window's timer brings each action when it is due, so
// the waits sleep until then.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zem {

struct TimedAction {
    std::uint32_t after_ms = 0;
    std::function<void()> act;
};

// Runs each action that many milliseconds after start, in time order.
void start_timed_actions(std::vector<TimedAction> actions, std::uint32_t start);

}  // namespace zem
