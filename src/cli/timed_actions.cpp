#include "cli/timed_actions.h"

#include <algorithm>

#include "comm/clock.h"
#include "resources/resources.h"
#include "shell/ws.h"

namespace zem {

namespace {

struct TimedActions {
    std::vector<TimedAction> actions;  // by time
    std::size_t next = 0;
    std::uint32_t start = 0;
    Hwnd window = kNoWindow;  // whose timer brings them
};

TimedActions timed;

constexpr const char* kTimerClass = "ZEMCLITIMER";
constexpr int kActionTimer = 1;

// The timer is set for the next action alone, so nothing wakes in between.
void schedule_next()
{
    if (timed.next == timed.actions.size()) {
        ws_stop_timer(timed.window, kActionTimer);
        return;
    }
    const std::uint32_t due = timed.start + timed.actions[timed.next].after_ms;
    const std::uint32_t now = clock_ms();
    ws_start_timer(timed.window, kActionTimer, deadline_passed(now, due) ? 0 : due - now);
}

MResult TIMEDPROC(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    const std::uint32_t now = clock_ms();
    while (timed.next < timed.actions.size() &&
           deadline_passed(now, timed.start + timed.actions[timed.next].after_ms))
        timed.actions[timed.next++].act();
    schedule_next();
    return 0;
}

}  // namespace

void start_timed_actions(std::vector<TimedAction> actions, std::uint32_t start)
{
    std::stable_sort(actions.begin(), actions.end(),
                     [](const TimedAction& a, const TimedAction& b) { return a.after_ms < b.after_ms; });
    if (timed.window == kNoWindow) {
        ws_register_class(kTimerClass, TIMEDPROC);
        ws_create_std_window(kTimerClass, kMainResource, &timed.window);
    }
    timed.actions = std::move(actions);
    timed.next = 0;
    timed.start = start;
    schedule_next();
}

}  // namespace zem
