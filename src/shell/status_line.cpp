/*
 * Builds the status text from the port, the line settings, the counters, the history view and
 * passing notices, and hands it to the frame window when it has changed. refresh_status_line runs
 * a round: it brings the modem signals and the online state in status_line up to date, then has
 * status_line_text join the parts. lamps_part and online_part read that shared state, not the
 * port, so they show what the last refresh found.
 */
#include "shell/status_line.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

#include "clip/clipboard.h"
#include "comm/com_port.h"
#include "comm/device_net.h"
#include "comm/line_counters.h"
#include "comm/line_intake.h"
#include "comm/line_reconnect.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "emulator/history.h"
#include "emulator/key_translation.h"
#include "emulator/vio.h"
#include "shell/scroll_view.h"

namespace zem {

StatusLineState status_line;

namespace {

constexpr const char* kSeparator = " \u2502 ";
constexpr const char* kLampOn = "\u25CF";
constexpr const char* kLampOff = "\u25CB";
constexpr const char* kLampUnknown = "\u2013";
// A long device spec (an exec: command line) is cut to keep the line short;
// a wider screen gives it the room of its extra columns.
constexpr std::size_t kSpecShown = 32;
constexpr const char* kCut = "\u2026";

struct Lamp {
    const char* name;
    std::uint8_t signal;
};

constexpr Lamp kLamps[] = {{"DCD", kCarrierDetect}, {"DSR", kDataSetReady}, {"CTS", kClearToSend}};

// By parity code: none, odd, even, mark, space.
constexpr char kParityLetters[] = "NOEMS";

// The room is counted in bytes: 32 on an 80-column screen, 84 on one of 132. A longer spec keeps
// at most room - 1 bytes before the ellipsis, and fewer when the cut would split a character,
// which is then dropped whole.
std::string shown_spec(std::string_view spec)
{
    const std::size_t room = kSpecShown + std::size_t(vio.cols - kNarrowCols);
    if (spec.size() <= room)
        return std::string(spec);
    std::size_t end = room - 1;
    // Not inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(spec[end]) & 0xC0) == 0x80)
        --end;
    return std::string(spec.substr(0, end)) + kCut;
}

// With no port open, a connection being made is told before a wait for a lost line, and that
// before the plain "No port open".
std::string port_part()
{
    if (com.open_port == 0 && !net_connecting().empty())
        return "Connecting to " + net_connecting() + " (Escape cancels)";
    if (com.open_port == 0 && line_reconnect.waiting)
        return line_return_text();
    if (com.open_port == 0)
        return "No port open";
    char name[16];
    std::snprintf(name, sizeof name, "COM%d ", com.open_port);
    std::string text = name + shown_spec(com.device_specs[com.open_port - 1]);
    if (com.port_handle)
        if (const std::string agreed = com.port_handle->line_status(); !agreed.empty())
            text += " (" + agreed + ")";
    return text;
}

std::string line_part()
{
    // A parity code outside the table counts as none, which keeps the index into kParityLetters in
    // range. 9600 baud, 8 bits, parity 0 and one stop bit give "9600 8N1".
    const int parity = settings.parity >= 0 && settings.parity <= 4 ? settings.parity : 0;
    char text[40];
    std::snprintf(text, sizeof text, "%lu %d%c%d", static_cast<unsigned long>(settings.baud), settings.bits,
                  kParityLetters[parity], settings.stop == 2 ? 2 : 1);
    return text;
}

std::string lamps_part()
{
    const StatusLineState& s = status_line;
    std::string text;
    for (const Lamp& lamp : kLamps) {
        if (!text.empty())
            text += "  ";
        text += lamp.name;
        text += ' ';
        // The dash stands for an open port whose signals could not be read; with no port open each
        // lamp is off, whatever signals were read last.
        if (com.open_port != 0 && !s.signals_known)
            text += kLampUnknown;
        else
            text += com.open_port != 0 && (s.signals & lamp.signal) ? kLampOn : kLampOff;
    }
    return text;
}

std::string online_part(std::uint32_t now)
{
    if (!status_line.online)
        return "Offline";
    // Unsigned subtraction gives the right span even when the millisecond clock wraps in between.
    // 3,725,000 ms are 3725 seconds, shown as 1:02:05.
    const std::uint32_t seconds = (now - status_line.online_since) / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "Online %lu:%02lu:%02lu", static_cast<unsigned long>(seconds / 3600),
                  static_cast<unsigned long>(seconds / 60 % 60), static_cast<unsigned long>(seconds % 60));
    return text;
}

// The bytes so far, and the rate while they flow.
std::string count_part(const char* name, const ByteCounter& counter, std::uint32_t now)
{
    std::string text = name + std::to_string(counter.total);
    if (const std::uint32_t rate = byte_rate(counter, now))
        text += " (" + std::to_string(rate) + " B/s)";
    return text;
}

std::string left_out_text(int count)
{
    return "Paste left out " + std::to_string(count) + (count == 1 ? " character" : " characters") +
           " the host's character set lacks";
}

}  // namespace

// Serves both port_part, while the wait lasts, and the end of the status text, once the line is
// back; it is empty when neither holds.
std::string line_return_text()
{
    const LineReconnect& r = line_reconnect;
    if (r.waiting)
        return "Waiting for " + shown_spec(r.spec);
    if (!r.came_back)
        return {};
    // When it came back, as the clock on the wall says.
    const std::time_t seconds = std::time_t(r.came_back_at / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "Back at %H:%M:%S", &local);
    return text;
}

std::string status_line_text(std::uint32_t now)
{
    std::string text = port_part() + kSeparator + line_part() + kSeparator + lamps_part() + kSeparator +
                       online_part(now) + kSeparator + (session_log.log_on ? "Log on" : "Log off") + kSeparator +
                       count_part("Rx ", line_counters.received, now) + "  " +
                       count_part("Tx ", line_counters.sent, now);
    if (line_reconnect.came_back && com.open_port != 0)
        text += kSeparator + line_return_text();
    // One side must be a std::string here, since two C strings cannot be joined with +.
    if (keyboard.screen_hold)
        text += std::string(kSeparator) + "Hold";
    if (const int back = scroll_back())
        text += std::string(kSeparator) + "Back " + std::to_string(back) + " of " + std::to_string(history.count);
    struct Notice {
        bool on;
        std::uint32_t at;
        std::string text;
    };
    // Each notice shows until kNoticeMs after its own time, and several can stand side by side in
    // this order. Nothing is cleared here: an old one drops out at the first refresh past its
    // deadline.
    const Notice notices[] = {
        {com.break_refused, com.break_refused_at, "Break not supported on this line"},
        {line_intake.overrun_noted, line_intake.overrun_at, "Input overrun"},
        {line_intake.line_error, line_intake.line_error_at, "Parity, framing or overrun error"},
        {paste.left_out > 0, paste.left_out_at, left_out_text(paste.left_out)},
    };
    for (const Notice& n : notices)
        if (n.on && !deadline_passed(now, n.at + kNoticeMs))
            text += std::string(kSeparator) + n.text;
    return text;
}

void refresh_status_line(Hwnd window)
{
    StatusLineState& s = status_line;
    const std::uint32_t now = clock_ms();
    // The signals are read again on the first call, after a change of port, or once kModemQueryMs
    // has passed; calls in between reuse the last reading.
    if (!s.queried || s.queried_port != com.open_port || deadline_passed(now, s.queried_at + kModemQueryMs)) {
        s.signals_known = com_modem_signals(s.signals);
        s.queried = true;
        s.queried_at = now;
        s.queried_port = com.open_port;
    }
    // A line without modem lines to read counts as connected while open.
    const bool online = com.open_port != 0 && (!s.signals_known || (s.signals & kCarrierDetect));
    // s.online still holds the previous state here, so the start time is set only on going online.
    // Storing the new state first would leave it unset.
    if (online && !s.online)
        s.online_since = now;
    s.online = online;
    // With the status line switched off the text is empty, so the window is cleared once and then
    // left alone until the text changes.
    std::string text = settings.statusline ? status_line_text(now) : std::string();
    if (text != s.shown) {
        s.shown = std::move(text);
        ws_set_status_text(ws_frame_of(window), s.shown.c_str());
    }
}

}  // namespace zem
