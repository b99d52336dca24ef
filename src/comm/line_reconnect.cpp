/*
 * Keeps the one wait for a lost line in line_reconnect, shared by all the functions here.
 * reconnect_wait sets it up with a path watch or a timed retry, the caller's loop watches
 * reconnect_descriptor and asks reconnect_due, and reconnect_try reopens the line. Success or
 * reconnect_stop ends the wait.
 */
#include "comm/line_reconnect.h"

#include <algorithm>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/path_watch.h"

namespace zem {

LineReconnect line_reconnect;

void reconnect_wait(std::int16_t port, const std::string& spec, ReturnWay way)
{
    reconnect_stop();
    if (way == ReturnWay::none)
        return;
    LineReconnect& r = line_reconnect;
    r.waiting = true;
    r.port = port;
    r.spec = spec;
    r.way = way;
    // A path whose folder cannot be watched is tried after a pause instead.
    if (way == ReturnWay::path_appears && (r.watch = path_watch_open(spec)) < 0)
        r.way = ReturnWay::timed_retry;
    r.first_look = r.way == ReturnWay::path_appears;
    r.retry_pause = kFirstRetryMs;
    r.retry_at = clock_ms() + r.retry_pause;
}

void reconnect_stop()
{
    // Closed before the reset, which puts watch back to -1 and would leak the descriptor.
    path_watch_close(line_reconnect.watch);
    line_reconnect = {};
}

int reconnect_descriptor()
{
    return line_reconnect.waiting ? line_reconnect.watch : -1;
}

bool reconnect_due()
{
    const LineReconnect& r = line_reconnect;
    return r.waiting && (r.first_look || (r.way == ReturnWay::timed_retry && deadline_passed(clock_ms(), r.retry_at)));
}

bool reconnect_try()
{
    LineReconnect& r = line_reconnect;
    if (!reconnect_due() && !(r.watch >= 0 && descriptor_ready(r.watch, WaitFor::input, 0)))
        return false;
    r.first_look = false;
    // Watched again before the try, so that nothing made after the look
    // goes unseen.
    if (r.watch >= 0)
        path_watch_take(r.watch, r.spec);
    if (!com_reopen(r.port, r.spec)) {
        // Failed tries space out: 1000 ms at first, then 2000, 4000, 8000, 16000, and 30000 from
        // there on.
        r.retry_pause = std::min(r.retry_pause * 2, kLongestRetryMs);
        r.retry_at = clock_ms() + r.retry_pause;
        return false;
    }
    path_watch_close(r.watch);
    r = {};
    // Set after the reset, which would otherwise wipe the note of the return.
    r.came_back = true;
    r.came_back_at = wall_clock_ms();
    return true;
}

}  // namespace zem
