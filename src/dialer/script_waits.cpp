#include "dialer/script_waits.h"

#include <algorithm>
#include <ctime>
#include <functional>

#include "comm/com_port.h"
#include "dialer/prompt_match.h"
#include "dialer/script_deadline.h"
#include "emulator/host_input.h"

namespace zem {

ScriptInput script_input;

namespace {

constexpr std::uint32_t kMsPerSecond = 1000;
// The wall clock is looked at this often while a time of day is awaited, so
// a suspend or a clock change is noticed.
constexpr std::uint32_t kWallClockLookMs = 60 * kMsPerSecond;

// Reads what waits on the line and shows it; the number of bytes read.
int read_and_show(Hwnd window, std::uint8_t (&block)[kMaxRead])
{
    const int got = com_read(block, kMaxRead);
    if (got > 0)
        host_input(window, block, got);
    return got;
}

// The first bytes of the host's output that a wait examines: what an earlier
// wait left.
bool examine_unexamined(PromptMatch& match)
{
    bool found = false;
    const std::size_t used = prompt_examine(match, script_input.unexamined, found);
    script_input.unexamined.erase(0, used);
    return found;
}

bool examine_block(PromptMatch& match, const std::uint8_t* block, int count)
{
    const std::string_view bytes(reinterpret_cast<const char*>(block), std::size_t(count));
    bool found = false;
    const std::size_t used = prompt_examine(match, bytes, found);
    script_input.unexamined.assign(bytes.substr(used));
    return found;
}

WaitEnd stop_of(ScriptPass pass)
{
    return pass == ScriptPass::escape ? WaitEnd::escape : WaitEnd::quit;
}

bool stops(ScriptPass pass)
{
    return pass == ScriptPass::escape || pass == ScriptPass::quit;
}

// A caret and a character from @ to _ send the control character; a caret
// and anything else, or a caret at the end, send nothing.
void send_loop_text(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '^') {
            com_put_char(std::uint8_t(text[i]));
        } else if (++i < text.size() && text[i] >= 0x40 && text[i] <= 0x5F) {
            com_put_char(std::uint8_t(text[i] - 0x40));
        }
    }
}

// The hour and minute of the given day; mktime settles daylight saving
// time and a day past the month's end.
std::time_t local_time_at(std::tm day, int hour, int minute)
{
    day.tm_hour = hour;
    day.tm_min = minute;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return std::mktime(&day);
}

// What a wait does with a block it read and showed: whether the wait is over.
using OnRead = std::function<bool(const std::uint8_t* block, int count)>;

// The passes every wait on the line makes: one message handled, what the
// line brings read and shown (not at all without on_read: it then waits for
// the next reader), and when the pass found nothing, a block until line data,
// a message or the deadline.
WaitEnd wait_passes(Hwnd window, ScriptDeadline& deadline, WaitEnd at_deadline, const OnRead& on_read)
{
    std::uint8_t block[kMaxRead];
    for (;;) {
        if (com.open_port == 0)
            return WaitEnd::line_gone;
        const ScriptPass pass = script_message(window, KeysTo::host);
        if (stops(pass))
            return stop_of(pass);
        const int got = on_read ? read_and_show(window, block) : 0;
        if (got > 0 && on_read(block, got))
            return WaitEnd::found;
        if (deadline_reached(deadline))
            return at_deadline;
        if (pass != ScriptPass::idle || got > 0)
            continue;
        const std::uint32_t wake = next_wake(deadline, kLongestStepMs);
        if (on_read)
            com_wait_input(wake);
        else
            ws_wait(-1, WaitFor::input, wake);
    }
}

}  // namespace

ScriptPass script_message(Hwnd window, KeysTo keys)
{
    QueuedMessage m;
    if (!ws_peek_msg(m, kNoWindow, true))
        return ScriptPass::idle;
    if (m.msg == WM_QUIT) {
        ws_post_msg(kNoWindow, WM_QUIT);
        return ScriptPass::quit;
    }
    if (m.window == window && m.msg == WM_CHAR) {
        if (ws_is_escape_key(m))
            return ScriptPass::escape;
        if (keys == KeysTo::nowhere)
            return ScriptPass::handled;
    }
    ws_dispatch_msg(m);
    return ScriptPass::handled;
}

WaitEnd script_wait_for(Hwnd window, std::string_view text, std::uint32_t seconds)
{
    ScriptDeadline deadline = script_deadline(std::uint64_t(seconds) * kMsPerSecond);
    PromptMatch match = prompt_match(text);
    if (examine_unexamined(match))
        return WaitEnd::found;
    return wait_passes(window, deadline, WaitEnd::timed_out,
                       [&match](const std::uint8_t* block, int count) { return examine_block(match, block, count); });
}

WaitEnd script_loop_send(Hwnd window, std::string_view send, std::uint32_t count, std::string_view expect,
                         std::uint32_t seconds)
{
    for (std::uint32_t attempt = 0; attempt < std::max<std::uint32_t>(count, 1); ++attempt) {
        if (com.open_port == 0)
            return WaitEnd::line_gone;
        send_loop_text(send);
        com_put_char('\r');
        if (WaitEnd end = script_wait_for(window, expect, seconds); end != WaitEnd::timed_out)
            return end;
    }
    return WaitEnd::timed_out;
}

WaitEnd script_sync(Hwnd window, std::uint32_t seconds)
{
    const std::uint64_t quiet = std::uint64_t(seconds) * kMsPerSecond;
    ScriptDeadline deadline = script_deadline(quiet);
    return wait_passes(window, deadline, WaitEnd::found, [&deadline, quiet](const std::uint8_t*, int) {
        deadline = script_deadline(quiet);
        // Output went by unexamined: what an earlier wait left is no longer
        // where the host's output stands.
        script_input.unexamined.clear();
        return false;
    });
}

WaitEnd script_pause(Hwnd window, std::uint32_t seconds)
{
    ScriptDeadline deadline = script_deadline(std::uint64_t(seconds) * kMsPerSecond);
    return wait_passes(window, deadline, WaitEnd::found, {});
}

WaitEnd script_sleep_until(Hwnd window, int hour, int minute)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    if (local.tm_hour == hour && local.tm_min == minute)
        return WaitEnd::found;
    std::time_t target = local_time_at(local, hour, minute);
    if (target <= now) {
        ++local.tm_mday;  // already past today: the same time tomorrow
        target = local_time_at(local, hour, minute);
    }
    // Whichever tells first: the monotonic clock counting the time down, or
    // the wall clock having got there (after a suspend, say).
    ScriptDeadline deadline = script_deadline(std::uint64_t(target - now) * kMsPerSecond);
    for (;;) {
        const ScriptPass pass = script_message(window, KeysTo::host);
        if (stops(pass))
            return stop_of(pass);
        if (deadline_reached(deadline) || std::time(nullptr) >= target)
            return WaitEnd::found;
        if (pass == ScriptPass::idle)
            ws_wait(-1, WaitFor::input, next_wake(deadline, kWallClockLookMs));
    }
}

}  // namespace zem
