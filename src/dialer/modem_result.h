// The modem's answer to a dial command, numeric ("7" CR) or verbal
// (CR LF "BUSY" CR LF), read as one result line and told apart from the echo
// of the command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zem {

enum class ResultKind { connected, retry, no_dial_tone, timed_out };

struct ModemResult {
    ResultKind kind = ResultKind::timed_out;
    std::uint32_t speed = 0;  // the line speed the result calls for; 0 keeps the speed
    std::string text;         // the result line as read
};

ModemResult classify_result(std::string_view line);

// Waits until the deadline for a result line. Nothing (or only echo and
// blank lines) by then is a time-out; a stopped dial (dial_stopped) also
// ends the wait, as a time-out the caller does not act on.
ModemResult read_modem_result(std::uint32_t deadline);

}  // namespace zem
