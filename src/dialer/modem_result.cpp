#include "dialer/modem_result.h"

#include <cctype>
#include <cstdlib>

#include "comm/com_port.h"
#include "config/settings.h"
#include "dialer/dial_wait.h"

namespace zem {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::size_t kLongestResult = 40;
// A result that ends without CR or LF is whole once the line is this quiet.
constexpr std::uint32_t kResultQuietMs = 250;

struct NumericResult {
    int code;
    ResultKind kind;
    std::uint32_t speed;
};

// Codes not listed count as connected at the current speed, 1 (CONNECT)
// among them: a modem that reports no speed keeps the line's.
const NumericResult kNumericResults[] = {
    {3, ResultKind::retry, 0},         // NO CARRIER
    {4, ResultKind::retry, 0},         // ERROR
    {5, ResultKind::connected, 1200},  // CONNECT 1200
    {6, ResultKind::no_dial_tone, 0},  // NO DIALTONE
    {7, ResultKind::retry, 0},         // BUSY
    {8, ResultKind::retry, 0},         // NO ANSWER
    {10, ResultKind::connected, 2400}, // CONNECT 2400
};

struct VerbalResult {
    const char* text;
    ResultKind kind;
};

// Any other text counts as connected, as any other code does.
const VerbalResult kVerbalResults[] = {
    {"NO CARRIER", ResultKind::retry},
    {"ERROR", ResultKind::retry},
    {"BUSY", ResultKind::retry},
    {"NO ANSWER", ResultKind::retry},
    {"NO DIALTONE", ResultKind::no_dial_tone},
    {"NO DIAL TONE", ResultKind::no_dial_tone},
};

constexpr std::string_view kConnect = "CONNECT";

bool all_digits(std::string_view text)
{
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return !text.empty();
}

// "CONNECT", "CONNECT 2400", "CONNECT 115200/ARQ": the speed when it is one
// a serial port runs at, else 0 (a modem's own speed such as 14400 or 33600,
// which the line does not follow).
std::uint32_t connect_speed(std::string_view rest)
{
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    long speed = 0;
    for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) && speed < 1000000; ++i)
        speed = speed * 10 + (rest[i] - '0');
    for (std::uint32_t s : kCommonSpeeds)
        if (s == speed)
            return s;
    return 0;
}

bool is_connect(std::string_view line)
{
    return line.size() >= kConnect.size() && same_text(line.substr(0, kConnect.size()), kConnect) &&
           (line.size() == kConnect.size() || line[kConnect.size()] == ' ' || line[kConnect.size()] == '/');
}

bool is_echo(std::string_view line)
{
    return line.size() >= 2 && same_text(line.substr(0, 2), "AT");
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Blank lines and the echo of the command are not the modem's answer.
bool is_result(std::string_view line)
{
    line = trimmed(line);
    return !line.empty() && !is_echo(line);
}

}  // namespace

ModemResult classify_result(std::string_view line)
{
    line = trimmed(line);
    ModemResult result{ResultKind::connected, 0, std::string(line)};
    if (all_digits(line)) {
        const int code = line.size() <= 3 ? std::atoi(result.text.c_str()) : -1;
        for (const NumericResult& r : kNumericResults)
            if (r.code == code) {
                result.kind = r.kind;
                result.speed = r.speed;
            }
        return result;
    }
    if (is_connect(line)) {
        result.speed = connect_speed(line.substr(kConnect.size()));
        return result;
    }
    for (const VerbalResult& r : kVerbalResults)
        if (same_text(line, r.text))
            result.kind = r.kind;
    return result;
}

ModemResult read_modem_result(std::uint32_t deadline)
{
    std::string line;
    bool settled = false;
    std::uint32_t quiet_at = 0;
    for (;;) {
        if (dial_stopped())
            return {};
        if (com_rx_count() != 0) {
            if (!settled) {
                // The rest of the result is on its way.
                dial_pause(1);
                settled = true;
            }
            std::uint8_t b = 0;
            if (com_read(&b, 1) != 1)
                continue;
            quiet_at = clock_ms() + kResultQuietMs;
            if (b != kCr && b != kLf) {
                if (line.size() < kLongestResult)
                    line += char(b);
                continue;
            }
            if (is_result(line))
                return classify_result(line);
            line.clear();
            continue;
        }
        const std::uint32_t now = clock_ms();
        if (!line.empty() && (deadline_passed(now, quiet_at) || deadline_passed(now, deadline))) {
            if (is_result(line))
                return classify_result(line);
            line.clear();
        }
        if (deadline_passed(now, deadline))
            return {};
        dial_wait_pass(line.empty() || deadline_passed(quiet_at, deadline) ? deadline : quiet_at);
    }
}

}  // namespace zem
