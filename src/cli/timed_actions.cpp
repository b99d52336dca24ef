/*
 * Keeps a time-ordered list of actions and one timer window that runs them. The timer is always
 * set for the next action alone; when it fires, everything due is run and the timer is set again
 * or stopped.
 */
#include "cli/timed_actions.h"

#include <algorithm>

#include "comm/clock.h"
#include "resources/resources.h"

namespace zem {

TimedActions timed_actions;

namespace {

constexpr const char* kClass = "ZEMCLITIMER";
constexpr int kTimer = 1;

void schedule_next()
{
    TimedActions& t = timed_actions;
    if (t.next == t.actions.size()) {
        ws_stop_timer(t.window, kTimer);
        return;
    }
    const std::uint32_t due = t.start + t.actions[t.next].after_ms;
    const std::uint32_t now = clock_ms();
    // An overdue action gets 0, since the unsigned due - now would wrap to a huge delay.
    ws_start_timer(t.window, kTimer, deadline_passed(now, due) ? 0 : due - now);
}

MResult timer_window(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    TimedActions& t = timed_actions;
    const std::uint32_t now = clock_ms();
    // The index moves on before the action is called, so an action that runs a message loop is not
    // started twice.
    while (t.next < t.actions.size() && deadline_passed(now, t.start + t.actions[t.next].after_ms))
        t.actions[t.next++].act();
    schedule_next();
    return 0;
}

}  // namespace

void start_timed_actions(std::vector<TimedAction> actions)
{
    TimedActions& t = timed_actions;
    if (t.window == kNoWindow) {
        ws_register_class(kClass, timer_window);
        ws_create_std_window(kClass, kMainResource, &t.window);
    }
    // Stable, so actions with equal times keep the order they were given in.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const TimedAction& a, const TimedAction& b) { return a.after_ms < b.after_ms; });
    t.actions = std::move(actions);
    t.start = clock_ms();
    t.next = 0;
    schedule_next();
}

}  // namespace zem
