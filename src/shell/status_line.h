// The status line under the terminal: the port, its speed and framing, the
// modem lamps, the time online, whether the log is on, the bytes each way,
// whether Scroll Lock holds the screen, and a line that went away.
#pragma once

#include <cstdint>
#include <string>

#include "shell/ws.h"

namespace zem {

// The modem lines are read about once a second; a notice stays this long.
constexpr std::uint32_t kModemQueryMs = 1000;
constexpr std::uint32_t kNoticeMs = 5000;

struct StatusLineState {
    bool queried = false;
    std::uint32_t queried_at = 0;
    std::int16_t queried_port = 0;  // the port open when they were read
    bool signals_known = false;     // false: the line has no modem lines to read
    std::uint8_t signals = 0;
    bool online = false;
    std::uint32_t online_since = 0;
    std::string shown;  // what the frame shows; empty while the line is hidden
};

extern StatusLineState status_line;

// A line that went away: "Waiting for" it, or when it came back; empty
// when none has gone.
std::string line_return_text();
// The text for the records as they are at `now`.
std::string status_line_text(std::uint32_t now);
// Called from the terminal window's poll: reads the modem lines when they
// are due and gives the frame the text when it changed. With `statusline`
// off the text is empty, which hides the line.
void refresh_status_line(Hwnd window);

}  // namespace zem
