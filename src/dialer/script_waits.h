// The waits of a login script: for a prompt, for a prompt after each send,
// for a quiet line, for a while, for a time of day. Each blocks until line
// data, a window message or its deadline, and what it reads goes to the
// screen through host_input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/ws.h"

namespace zem {

// Host output a wait read but did not examine, because its prompt came
// before it in the same read; the next wait starts with it.
struct ScriptInput {
    std::string unexamined;
};

extern ScriptInput script_input;

enum class WaitEnd {
    found,      // the prompt came, the line went quiet, the time came
    timed_out,
    escape,     // the user pressed Escape in the terminal window
    line_gone,  // the line closed; the COM layer has said why
    quit,       // the program is closing
};

enum class KeysTo { host, nowhere };

enum class ScriptPass { idle, handled, escape, quit };

// Takes one pending message of any window and dispatches it, except Escape
// pressed in the terminal window, which is the user's stop, and a quit,
// which is posted again for the main loop. With KeysTo::nowhere the other
// keys of the terminal window are dropped instead of typed to the host.
ScriptPass script_message(Hwnd window, KeysTo keys);

WaitEnd script_wait_for(Hwnd window, std::string_view text, std::uint32_t seconds);
// Sends the text (^X a control character from ^@ to ^_) and a carriage
// return, then waits for the prompt; up to count times, at least once.
WaitEnd script_loop_send(Hwnd window, std::string_view send, std::uint32_t count, std::string_view expect,
                         std::uint32_t seconds);
// Until no byte has come for the given seconds.
WaitEnd script_sync(Hwnd window, std::uint32_t seconds);
// The given seconds without reading the line.
WaitEnd script_pause(Hwnd window, std::uint32_t seconds);
// Until the local clock shows the hour and minute.
WaitEnd script_sleep_until(Hwnd window, int hour, int minute);

}  // namespace zem
