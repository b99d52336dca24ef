// A Hayes-compatible modem as the far end of a line, for tests: AT command
// lines in command mode, dial outcomes scripted per attempt, and in data mode
// a scripted host. It knows no clock and no device: it is given the bytes the
// terminal sends and the time, and it answers through `send` and reports what
// it did through `log`. modem_sim runs it on a pseudo-terminal; the mem:
// line's modem model runs it in-process on the program's own clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::test {

// What one dial attempt does: a result code after a delay, or nothing at all.
struct DialOutcome {
    int code = 1;
    std::string text;               // the verbal result; empty: the code's own text
    std::uint32_t delay_ms = 1000;  // from the end of the dial string
    bool silent = false;            // no result until the terminal sends something
};

enum class HostAction { send, expect, pause, stream, drop, exit, echo };

// One step of the host that answers once a call is connected.
struct HostStep {
    HostAction action = HostAction::send;
    std::string text;          // send, expect
    std::uint32_t number = 0;  // pause: milliseconds; stream: bytes; echo: 0 or 1
};

struct ModemScript {
    std::vector<DialOutcome> dials;  // per attempt; the last repeats
    std::vector<HostStep> host;      // run from the start on every connection
};

constexpr int kModemRegisters = 28;

// What the modem keeps while the line is closed and opened again.
struct ModemSettings {
    bool echo = true;
    bool verbal = true;
    bool quiet = false;
    std::array<std::uint8_t, kModemRegisters> s{};
    int dials_made = 0;  // attempts so far, which picks the next outcome
};

ModemSettings factory_settings();

enum class ModemMode { command, dialing, online, online_command };

struct Modem {
    ModemScript script;
    ModemSettings settings = factory_settings();
    ModemMode mode = ModemMode::command;
    std::string line;  // the command line being typed

    // The dial under way.
    DialOutcome outcome;
    bool dial_pending = false;
    std::uint32_t dial_due = 0;
    bool dial_stays_in_command_mode = false;  // the dial string ended with ';'

    // The call.
    int speed = 0;
    std::uint32_t last_data_at = 0;
    int escapes_seen = 0;
    std::uint32_t last_escape_at = 0;
    bool escape_pending = false;
    std::uint32_t escape_due = 0;

    // The host.
    std::size_t step = 0;
    bool host_pausing = false;
    std::uint32_t host_due = 0;
    std::string heard;  // data not yet matched by an expect step
    bool host_echo = false;
    bool exit_requested = false;

    std::function<void(std::string_view bytes)> send;
    std::function<void(std::uint32_t at, const std::string& event)> log;
};

// "CODE[:TEXT][@MS]" or "silent"; false when it is neither.
bool parse_outcome(std::string_view text, DialOutcome& outcome);
// "send:TEXT", "expect:TEXT", "pause:MS", "stream:BYTES", "drop", "exit",
// "echo:on" or "echo:off"; TEXT takes \r \n \t \e \\ and \xHH.
bool parse_host_step(std::string_view text, HostStep& step);
// A comma-separated list of outcomes appended to the script.
bool parse_outcomes(std::string_view list, std::vector<DialOutcome>& dials);

// The bytes the terminal sent, arrived at `now`.
void modem_receive(Modem& modem, std::string_view bytes, std::uint32_t now);
// Does what falls due up to `now`.
void modem_run(Modem& modem, std::uint32_t now);
// When the modem next does something on its own; false when it waits for input.
bool modem_next_event(const Modem& modem, std::uint32_t& at);
// The terminal dropped DTR (closed the line): the call ends.
void modem_dtr_dropped(Modem& modem, std::uint32_t now);
bool modem_carrier(const Modem& modem);

// The settings as lines of a state file, and back; false when the text is
// not such a file.
std::string settings_text(const ModemSettings& settings);
bool read_settings(std::string_view text, ModemSettings& settings);

// Bytes shown in a log line: printable ASCII as it is, the rest as \r, \n or \xHH.
std::string escaped(std::string_view bytes);

}  // namespace zem::test
