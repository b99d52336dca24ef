/*
 * On WM_TIMER runs every_tick, then the due steps in list order; the timer ends when all are done,
 * unless every_tick is set.
 */
#include "script_fixture.h"

namespace zem::test {

TimedHost timed_host;

MResult HOSTPROC(Hwnd window, std::uint32_t msg, MParam, MParam)
{
    if (msg != WM_TIMER)
        return 0;
    if (timed_host.every_tick)
        timed_host.every_tick();
    bool all_done = !timed_host.every_tick;
    for (TimedStep& step : timed_host.steps) {
        if (!step.done && deadline_passed(clock_ms(), timed_host.start + step.at_ms)) {
            // Set before act(), so a tick arriving while it runs cannot start the step twice.
            step.done = true;
            step.act();
        }
        all_done = all_done && step.done;
    }
    // Long waits then jump straight to their deadlines.
    if (all_done)
        ws_stop_timer(window, kHostTimer);
    return 0;
}

}  // namespace zem::test
