// A line that went away, waited for until it comes back. How the wait is
// told that trying again is worth it depends on the kind of line: a tty's
// path appearing (a watch on its folders), or a pause that grows after
// each failed try.
#pragma once

#include <cstdint>
#include <string>

#include "comm/line_device.h"

namespace zem {

constexpr std::uint32_t kFirstRetryMs = 1000;
constexpr std::uint32_t kLongestRetryMs = 30000;

struct LineReconnect {
    bool waiting = false;
    std::int16_t port = 0;  // the COM number that was open
    std::string spec;       // what it led to
    ReturnWay way = ReturnWay::none;
    int watch = -1;  // a path watch while waiting for a path to appear
    // A watched path is looked at once as soon as nothing else has the
    // loop: it may be back before the watch was set.
    bool first_look = false;
    std::uint32_t retry_at = 0;
    std::uint32_t retry_pause = 0;
    // When the line last came back (local time, ms since the epoch).
    bool came_back = false;
    std::int64_t came_back_at = 0;
};

extern LineReconnect line_reconnect;

// Starts waiting for the port's line that has just gone, if it is a kind
// that comes back.
void reconnect_wait(std::int16_t port, const std::string& spec, ReturnWay way);
// Gives up the wait (and forgets a return): a hang-up, a port opened anew.
void reconnect_stop();
// What a wait watches for a line to come back: -1 when it has no
// descriptor (or no wait runs).
int reconnect_descriptor();
// Whether a try is due with nothing to watch: the first look after the
// line went, or a timed retry's time.
bool reconnect_due();
// When a try is due or the watch has seen something, looks whether the line
// can be had again and reopens it if so; whether it is open again. Never
// shows a box: a failed try only waits on.
bool reconnect_try();

}  // namespace zem
