/*
 * Simulates a modem with a scripted host behind it, on millisecond times supplied by the caller:
 * nothing here waits or reads a clock. Terminal bytes enter through modem_receive, which first
 * runs the events already due and then treats each byte as command input, as a key that stops a
 * dial, or as data for the host, depending on the mode. Dial results, the silence closing an
 * escape and host pauses are kept as due times, which modem_run works off in order. Replies and
 * log entries leave through callbacks. The parsers turn text into dial outcomes, host steps and
 * saved settings.
 */
#include "support/hayes_modem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace zem::test {

namespace {

struct ResultCode {
    int code;
    const char* text;
    int speed;  // a connection at this speed; 0: no connection
};

// A non-zero speed marks a connection, and each such speed stands here once: the O command finds
// its result again by speed and takes the first match.
const ResultCode kResults[] = {
    {0, "OK", 0},           {1, "CONNECT", 300},        {2, "RING", 0},
    {3, "NO CARRIER", 0},   {4, "ERROR", 0},            {5, "CONNECT 1200", 1200},
    {6, "NO DIALTONE", 0},  {7, "BUSY", 0},             {8, "NO ANSWER", 0},
    {10, "CONNECT 2400", 2400}, {11, "CONNECT 4800", 4800}, {12, "CONNECT 9600", 9600},
};

constexpr int kOk = 0;
constexpr int kNoCarrier = 3;
constexpr int kError = 4;

// Characters past this are dropped, but the CR still runs what was kept.
constexpr std::size_t kLineLimit = 255;
constexpr std::size_t kHeardLimit = 65536;
constexpr int kEscapesInARow = 3;
constexpr std::uint32_t kGuardUnitMs = 20;  // S12 counts fiftieths of a second

const ResultCode* find_result(int code)
{
    for (const ResultCode& r : kResults)
        if (r.code == code)
            return &r;
    return nullptr;
}

bool due(std::uint32_t now, std::uint32_t at)
{
    // The signed difference keeps the order right when the 32-bit clock wraps: with at 0xFFFFFFF0
    // and now 0x10 it is 32, so the event is due. This holds while the two times are less than
    // 2^31 ms apart.
    return std::int32_t(now - at) >= 0;
}

bool parse_number(std::string_view text, std::uint32_t& value)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "12x" stops at the x and fails, as does a value too
    // large for 32 bits. The value may have been written even then, so callers must go by the
    // return value.
    return ec == std::errc() && end == text.data() + text.size();
}

std::string unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (char c = text[++i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'e': out += '\x1b'; break;
        case 'x': {
            unsigned value = 0;
            // Takes at most two hex digits, so "\x1bc" gives the byte 0x1B and then a plain c. The
            // index is left on the last digit used, since the loop steps past it; with no digit
            // the "\x" stays as text.
            auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + std::min(i + 3, text.size()), value, 16);
            if (ec == std::errc() && end != text.data() + i + 1) {
                out += char(value);
                i = std::size_t(end - text.data()) - 1;
            } else {
                out += "\\x";
            }
            break;
        }
        default: out += c; break;
        }
    }
    return out;
}

void log_event(Modem& m, std::uint32_t at, const std::string& event)
{
    if (m.log)
        m.log(at, event);
}

void send_bytes(Modem& m, std::string_view bytes)
{
    if (m.send && !bytes.empty())
        m.send(bytes);
}

// Read from the register at each use, so a new S3 value already applies to the OK that answers the
// command setting it.
char cr(const Modem& m)
{
    return char(m.settings.s[3]);
}

char lf(const Modem& m)
{
    return char(m.settings.s[4]);
}

// A result as the modem is set to give it: verbal between CR LF pairs, or
// the number and a CR; nothing when quiet.
void result(Modem& m, std::uint32_t at, int code, const std::string& text = {})
{
    const ResultCode* r = find_result(code);
    const std::string words = !text.empty() ? text : r ? r->text : std::to_string(code);
    // Logged before the quiet check, so the log also shows results the terminal is not sent.
    log_event(m, at, "result " + words);
    if (m.settings.quiet)
        return;
    if (m.settings.verbal)
        send_bytes(m, std::string{cr(m), lf(m)} + words + std::string{cr(m), lf(m)});
    else
        send_bytes(m, std::to_string(code) + cr(m));
}

// Ends a call or a dial and drops the pending due times, so that nothing from the old call fires
// later. It sends no result; a caller that owes the terminal one sends it afterwards. In command
// mode nothing is logged.
void end_call(Modem& m, std::uint32_t at, const char* why)
{
    if (m.mode != ModemMode::command)
        log_event(m, at, std::string("hangup ") + why);
    m.mode = ModemMode::command;
    m.dial_pending = false;
    m.escape_pending = false;
    m.escapes_seen = 0;
    m.host_pausing = false;
}

const char kStreamPattern[] = "The quick brown fox jumps over the lazy dog 0123456789\r\n";

void host_advance(Modem& m, std::uint32_t at)
{
    // Runs steps until one has to wait, the call is no longer online, or the script ends or asks
    // for exit.
    while (m.mode == ModemMode::online && !m.host_pausing && !m.exit_requested && m.step < m.script.host.size()) {
        const HostStep& s = m.script.host[m.step];
        switch (s.action) {
        case HostAction::send:
            log_event(m, at, "host send " + escaped(s.text));
            send_bytes(m, s.text);
            break;
        case HostAction::expect: {
            const std::size_t found = m.heard.find(s.text);
            // Leaves the step where it is, so the same text is looked for again when more bytes
            // arrive.
            if (found == std::string::npos)
                return;
            // Removes the match and everything before it: with "login: bob" heard, expecting
            // "gin:" leaves " bob" for the next step.
            m.heard.erase(0, found + s.text.size());
            log_event(m, at, "host heard " + escaped(s.text));
            break;
        }
        case HostAction::pause:
            m.host_pausing = true;
            // Counted from the event's own time, not from when it happens to be run. The step is
            // still advanced below, so the host resumes with the one after the pause.
            m.host_due = at + s.number;
            break;
        case HostAction::stream: {
            std::string bytes;
            // Leaves out the terminating null. The pattern is 56 bytes long, so a stream of 60 is
            // one full line and then "The ".
            const std::size_t pattern = sizeof kStreamPattern - 1;
            for (std::uint32_t i = 0; i < s.number; ++i)
                bytes += kStreamPattern[i % pattern];
            log_event(m, at, "host stream " + std::to_string(s.number));
            send_bytes(m, bytes);
            break;
        }
        case HostAction::drop:
            // The return below skips the increment at the end of the loop.
            ++m.step;
            end_call(m, at, "host");
            result(m, at, kNoCarrier);
            return;
        case HostAction::exit:
            log_event(m, at, "exit");
            m.exit_requested = true;
            break;
        case HostAction::echo:
            m.host_echo = s.number != 0;
            break;
        }
        ++m.step;
    }
}

// The result goes out before the first host step, so the terminal sees it ahead of any host text.
// Each connection starts the script from its first step with nothing heard.
void connect(Modem& m, std::uint32_t at, const ResultCode& r)
{
    m.mode = ModemMode::online;
    m.speed = r.speed;
    result(m, at, r.code, m.outcome.text);
    log_event(m, at, "connect " + std::to_string(r.speed));
    // Starts the silence for the escape at the connection, so an escape typed at once does not
    // count.
    m.last_data_at = at;
    m.escapes_seen = 0;
    m.escape_pending = false;
    m.step = 0;
    m.heard.clear();
    m.host_echo = false;
    m.host_pausing = false;
    host_advance(m, at);
}

void dial_ends(Modem& m, std::uint32_t at)
{
    m.dial_pending = false;
    if (m.dial_stays_in_command_mode) {
        m.mode = ModemMode::command;
        result(m, at, kOk);
        return;
    }
    log_event(m, at, "outcome " + std::to_string(m.outcome.code));
    // Only the table's speed decides whether the dial connects; the outcome's own text merely
    // replaces the words.
    const ResultCode* r = find_result(m.outcome.code);
    if (r && r->speed != 0) {
        connect(m, at, *r);
        return;
    }
    m.mode = ModemMode::command;
    result(m, at, m.outcome.code, m.outcome.text);
}

DialOutcome next_outcome(const Modem& m)
{
    if (m.script.dials.empty())
        return {};
    // Once the list is used up its last outcome repeats: with two outcomes, the third dial gets
    // the second one again.
    const std::size_t i = std::min(std::size_t(m.settings.dials_made), m.script.dials.size() - 1);
    return m.script.dials[i];
}

void dial(Modem& m, std::uint32_t at, std::string_view dial_string)
{
    std::string number;
    bool pulse = false;
    bool stay = false;
    std::uint32_t pauses_ms = 0;
    // Characters not named here, such as spaces and hyphens, are skipped. The last T or P decides
    // between tone and pulse for the whole number.
    for (char raw : dial_string) {
        const char c = char(std::toupper(static_cast<unsigned char>(raw)));
        if (std::isdigit(static_cast<unsigned char>(c)) || std::strchr("*#ABCDW@!", c)) {
            number += c;
        } else if (c == 'T' || c == 'P') {
            pulse = c == 'P';
        } else if (c == ',') {
            number += c;
            // Each comma adds S8 seconds: with S8 at 2, "9,,555" delays the end of the dial by
            // 4000 ms.
            pauses_ms += std::uint32_t(m.settings.s[8]) * 1000;
        } else if (c == ';') {
            stay = true;
            break;
        }
    }
    if (m.mode == ModemMode::online_command)
        end_call(m, at, "dial");
    log_event(m, at, std::string("dial ") + (pulse ? "pulse " : "tone ") + number);
    m.mode = ModemMode::dialing;
    m.dial_stays_in_command_mode = stay;
    // A dial ended by a semicolon only comes back with OK after its pauses; it uses up no outcome
    // from the script.
    if (stay) {
        m.dial_pending = true;
        m.dial_due = at + pauses_ms;
        return;
    }
    m.outcome = next_outcome(m);
    ++m.settings.dials_made;
    // Without a due time the modem stays in dialing until a byte from the terminal or a DTR drop
    // ends it. The dial has been counted all the same.
    if (m.outcome.silent) {
        m.dial_pending = false;
        log_event(m, at, "outcome silent");
        return;
    }
    m.dial_pending = true;
    m.dial_due = at + pauses_ms + m.outcome.delay_ms;
}

// The digits after a command letter; 0 when there are none.
int command_value(std::string_view cmd, std::size_t& i)
{
    int value = 0;
    // The cap prevents overflow and still lies above the limits callers check, so an overlong
    // number is refused rather than wrapped into range.
    while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i])))
        value = std::min(value * 10 + (cmd[i++] - '0'), 999);
    return value;
}

bool has_digits(std::string_view cmd, std::size_t i)
{
    return i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]));
}

void register_value(Modem& m, int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", value);
    if (m.settings.verbal)
        send_bytes(m, std::string{cr(m), lf(m)} + text + std::string{cr(m), lf(m)});
    else
        send_bytes(m, std::string(text) + cr(m) + lf(m));
}

void factory_reset(Modem& m, std::uint32_t at)
{
    if (m.mode == ModemMode::online_command)
        end_call(m, at, "reset");
    // The count of dials picks the next scripted outcome, so it has to survive; otherwise a reset
    // before each dial would start the list over.
    const int dials = m.settings.dials_made;
    m.settings = factory_settings();
    m.settings.dials_made = dials;
}

// Runs the commands of one line after its "AT"; false on an ERROR.
bool run_commands(Modem& m, std::uint32_t at, std::string_view cmd)
{
    // Commands take effect as they are read, and an error does not undo the earlier ones: "E0V5"
    // turns echo off and then fails at V5.
    std::size_t i = 0;
    while (i < cmd.size()) {
        const char c = char(std::toupper(static_cast<unsigned char>(cmd[i++])));
        switch (c) {
        case ' ':
            break;
        case 'E':
        case 'V':
        case 'Q': {
            // No digits count as 0, so a bare E turns echo off.
            const int value = command_value(cmd, i);
            if (value > 1)
                return false;
            (c == 'E' ? m.settings.echo : c == 'V' ? m.settings.verbal : m.settings.quiet) = value == 1;
            break;
        }
        case 'Z':
            command_value(cmd, i);
            factory_reset(m, at);
            break;
        case '&': {
            const char sub = i < cmd.size() ? char(std::toupper(static_cast<unsigned char>(cmd[i++]))) : '\0';
            command_value(cmd, i);
            if (sub == 'F')
                factory_reset(m, at);
            else if (sub != 'C' && sub != 'D')
                return false;
            break;
        }
        case 'H': {
            const int value = command_value(cmd, i);
            if (value > 1)
                return false;
            // Hangs up only on 0; H1 is accepted without effect.
            if (value == 0 && m.mode == ModemMode::online_command)
                end_call(m, at, "ath");
            break;
        }
        case 'O':
            command_value(cmd, i);
            // O answers for the whole line: it returns with its own result, so commands after it
            // are not run and no OK follows.
            if (m.mode != ModemMode::online_command) {
                result(m, at, kNoCarrier);
                return true;
            }
            m.mode = ModemMode::online;
            m.last_data_at = at;
            m.escapes_seen = 0;
            log_event(m, at, "online");
            for (const ResultCode& r : kResults)
                if (r.speed == m.speed) {
                    result(m, at, r.code);
                    break;
                }
            return true;
        case 'X':
        case 'M':
        case 'L':
            command_value(cmd, i);
            break;
        case 'S': {
            if (!has_digits(cmd, i))
                return false;
            const int reg = command_value(cmd, i);
            // Refuses a register outside the array, which is indexed below, and a register number
            // with neither ? nor = after it.
            if (reg >= kModemRegisters || i == cmd.size())
                return false;
            if (cmd[i] == '?') {
                ++i;
                register_value(m, m.settings.s[std::size_t(reg)]);
            } else if (cmd[i] == '=') {
                ++i;
                const int value = command_value(cmd, i);
                if (value > 255)
                    return false;
                m.settings.s[std::size_t(reg)] = std::uint8_t(value);
            } else {
                return false;
            }
            break;
        }
        // Takes the rest of the line as the dial string. The result comes later, from dial_ends.
        case 'D':
            dial(m, at, cmd.substr(i));
            return true;
        default:
            return false;
        }
    }
    result(m, at, kOk);
    return true;
}

// A command line is what follows "AT"; anything before it is noise, and a
// line without it (a bare CR) is ignored as a modem ignores it.
void run_line(Modem& m, std::uint32_t at)
{
    std::string text;
    // Empties the buffer whatever becomes of this line, so the next one starts fresh.
    std::swap(text, m.line);
    std::size_t start = std::string::npos;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) == 'A' &&
            std::toupper(static_cast<unsigned char>(text[i + 1])) == 'T') {
            start = i;
            break;
        }
    if (start == std::string::npos)
        return;
    log_event(m, at, "command " + escaped(text.substr(start)));
    if (!run_commands(m, at, std::string_view(text).substr(start + 2)))
        result(m, at, kError);
}

void command_byte(Modem& m, char c, std::uint32_t at)
{
    // Echoed before it is acted on, so the CR that ends a line comes back ahead of the result,
    // even when that line turns echo off.
    if (m.settings.echo)
        send_bytes(m, std::string_view(&c, 1));
    if (c == cr(m))
        run_line(m, at);
    else if (c == char(m.settings.s[5])) {
        if (!m.line.empty())
            m.line.pop_back();
    } else if (c != lf(m) && m.line.size() < kLineLimit)
        m.line += c;
}

// The escape: S2 three times with the guard time of silence before it, the
// three within the guard time of one another, and silence after (run by the
// clock). Any other byte starts the count again.
void watch_escape(Modem& m, char c, std::uint32_t at)
{
    const std::uint32_t guard = std::uint32_t(m.settings.s[12]) * kGuardUnitMs;
    // An S2 value above 127 disables the escape.
    const bool escape_char = m.settings.s[2] <= 127 && c == char(m.settings.s[2]);
    bool counts = false;
    // The first needs silence before it, the later ones must follow closely: with S12 at 50 the
    // guard is 1000 ms.
    if (escape_char && !m.escape_pending)
        counts = m.escapes_seen == 0 ? at - m.last_data_at >= guard : at - m.last_escape_at <= guard;
    // Any byte during the closing silence cancels the escape, even a further escape character, and
    // the count restarts.
    m.escape_pending = false;
    if (counts) {
        ++m.escapes_seen;
        m.last_escape_at = at;
        if (m.escapes_seen == kEscapesInARow) {
            m.escape_pending = true;
            m.escape_due = at + guard;
        }
    } else {
        m.escapes_seen = 0;
    }
    m.last_data_at = at;
}

void host_hears(Modem& m, std::string& data, std::uint32_t at)
{
    if (data.empty())
        return;
    log_event(m, at, "data " + escaped(data));
    if (m.host_echo)
        send_bytes(m, data);
    m.heard += data;
    // Keeps the newest bytes, since a later expect step can only wait for recent text.
    if (m.heard.size() > kHeardLimit)
        m.heard.erase(0, m.heard.size() - kHeardLimit);
    data.clear();
    host_advance(m, at);
}

}  // namespace

// S2 to S5, S8 and S12 steer the code above; the other registers set here are only stored and
// reported.
ModemSettings factory_settings()
{
    ModemSettings s;
    s.s[2] = '+';
    s.s[3] = '\r';
    s.s[4] = '\n';
    s.s[5] = '\b';
    s.s[6] = 2;
    s.s[7] = 50;
    s.s[8] = 2;
    s.s[9] = 6;
    s.s[10] = 14;
    s.s[11] = 95;
    s.s[12] = 50;
    return s;
}

bool parse_outcome(std::string_view text, DialOutcome& outcome)
{
    outcome = {};
    if (text == "silent") {
        outcome.silent = true;
        return true;
    }
    // The last @ separates the delay: "7@2500" is BUSY after 2500 ms. A text may contain an @ of
    // its own only if a delay follows it.
    if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
        if (!parse_number(text.substr(at + 1), outcome.delay_ms))
            return false;
        text = text.substr(0, at);
    }
    const std::size_t colon = text.find(':');
    std::uint32_t code = 0;
    // Codes missing from kResults, such as 9, are refused.
    if (!parse_number(text.substr(0, colon), code) || !find_result(int(code)))
        return false;
    outcome.code = int(code);
    if (colon != std::string_view::npos)
        outcome.text = unescape(text.substr(colon + 1));
    return true;
}

bool parse_outcomes(std::string_view list, std::vector<DialOutcome>& dials)
{
    // Split at commas before escapes are resolved, so a comma within a text has to be written
    // \x2c. On failure the outcomes before the bad one stay in dials.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        DialOutcome outcome;
        if (!parse_outcome(list.substr(0, comma), outcome))
            return false;
        dials.push_back(outcome);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return true;
}

bool parse_host_step(std::string_view text, HostStep& step)
{
    step = {};
    // Only the first colon separates, so "expect:login:" waits for "login:".
    const std::size_t colon = text.find(':');
    const std::string_view verb = text.substr(0, colon);
    const std::string_view arg = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    const bool has_arg = colon != std::string_view::npos;
    if (verb == "send" || verb == "expect") {
        step.action = verb == "send" ? HostAction::send : HostAction::expect;
        step.text = unescape(arg);
        // An empty text is refused; as an expect it would match at once.
        return has_arg && !step.text.empty();
    }
    if (verb == "pause" || verb == "stream") {
        step.action = verb == "pause" ? HostAction::pause : HostAction::stream;
        return parse_number(arg, step.number);
    }
    if (verb == "echo") {
        step.action = HostAction::echo;
        step.number = arg == "on" ? 1 : 0;
        return arg == "on" || arg == "off";
    }
    if (verb == "drop" || verb == "exit") {
        step.action = verb == "drop" ? HostAction::drop : HostAction::exit;
        return !has_arg;
    }
    return false;
}

void modem_receive(Modem& m, std::string_view bytes, std::uint32_t now)
{
    // Brings the mode up to date first: if an escape's silence ran out before now, these bytes are
    // commands, not data.
    modem_run(m, now);
    std::string data;
    for (char c : bytes) {
        if (m.mode == ModemMode::online) {
            watch_escape(m, c, now);
            data += c;
            continue;
        }
        host_hears(m, data, now);
        if (m.mode == ModemMode::dialing) {
            // Any key stops a dial, as it does on a modem.
            log_event(m, now, "dial aborted");
            // The key is used up by this: it is neither echoed nor added to the command line.
            m.mode = ModemMode::command;
            m.dial_pending = false;
            result(m, now, kNoCarrier);
            continue;
        }
        command_byte(m, c, now);
    }
    // Online bytes are handed over together, so the host reacts once to the whole lot.
    host_hears(m, data, now);
}

// Gives the earliest pending time, compared by signed difference as in due(). With nothing pending
// it returns false and leaves at unchanged.
bool modem_next_event(const Modem& m, std::uint32_t& at)
{
    bool any = false;
    auto consider = [&](bool pending, std::uint32_t when) {
        if (pending && (!any || std::int32_t(when - at) < 0)) {
            at = when;
            any = true;
        }
    };
    consider(m.dial_pending, m.dial_due);
    consider(m.escape_pending, m.escape_due);
    // A pause is held while the call is in command mode; if its time passes meanwhile, the host
    // goes on in the first run after the return online.
    consider(m.host_pausing && m.mode == ModemMode::online, m.host_due);
    return any;
}

void modem_run(Modem& m, std::uint32_t now)
{
    std::uint32_t at = 0;
    // Each event is handled at its own due time, so late calls do not shift the script: a
    // connection at 1000 followed by a 500 ms pause resumes at 1500, even if both are run at 2000.
    // At equal times the dial comes first, then the escape.
    while (!m.exit_requested && modem_next_event(m, at) && due(now, at)) {
        if (m.dial_pending && m.dial_due == at) {
            dial_ends(m, at);
        } else if (m.escape_pending && m.escape_due == at) {
            m.escape_pending = false;
            m.escapes_seen = 0;
            m.mode = ModemMode::online_command;
            log_event(m, at, "escape");
            result(m, at, kOk);
        } else {
            m.host_pausing = false;
            host_advance(m, at);
        }
    }
}

// Hangs up without a result to the terminal and discards a half-typed command.
void modem_dtr_dropped(Modem& m, std::uint32_t now)
{
    end_call(m, now, "dtr");
    m.line.clear();
}

bool modem_carrier(const Modem& m)
{
    return m.mode == ModemMode::online || m.mode == ModemMode::online_command;
}

// Writes the keys in the fixed order read_settings insists on.
std::string settings_text(const ModemSettings& s)
{
    std::string text = "echo " + std::to_string(s.echo) + "\nverbal " + std::to_string(s.verbal) + "\nquiet " +
                       std::to_string(s.quiet) + "\ndials " + std::to_string(s.dials_made) + "\ns";
    for (std::uint8_t r : s.s)
        text += " " + std::to_string(r);
    return text + "\n";
}

bool read_settings(std::string_view text, ModemSettings& settings)
{
    std::istringstream in{std::string(text)};
    // Filled in separately, so a failure leaves the caller's settings untouched.
    ModemSettings s;
    std::string key;
    int echo = 0, verbal = 0, quiet = 0;
    if (!(in >> key >> echo) || key != "echo" || !(in >> key >> verbal) || key != "verbal" ||
        !(in >> key >> quiet) || key != "quiet" || !(in >> key >> s.dials_made) || key != "dials" ||
        !(in >> key) || key != "s")
        return false;
    for (std::uint8_t& r : s.s) {
        // Read as an int, because the stream would take a single character for a std::uint8_t.
        int value = 0;
        if (!(in >> value) || value < 0 || value > 255)
            return false;
        r = std::uint8_t(value);
    }
    s.echo = echo != 0;
    s.verbal = verbal != 0;
    s.quiet = quiet != 0;
    settings = s;
    return true;
}

// Its output turns back into the same bytes through unescape: hex always has two digits, so a
// digit following in the text is not taken in.
std::string escaped(std::string_view bytes)
{
    std::string out;
    char hex[8];
    for (unsigned char b : bytes) {
        if (b == '\r') {
            out += "\\r";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            out += char(b);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

}  // namespace zem::test
