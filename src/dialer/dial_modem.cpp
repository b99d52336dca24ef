#include "dialer/dial_modem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/com_port.h"
#include "config/settings.h"
#include "dialer/autodial.h"
#include "dialer/dial_wait.h"
#include "dialer/dialer_flags.h"
#include "dialer/modem_result.h"

namespace zem {

namespace {

// Without an init string: numeric result codes.
constexpr const char* kDefaultInit = "AT V0\r";
// What goes to the modem of a typed number: digits and the dial modifiers;
// spaces, brackets, hyphens and lower-case letters are only for the reader.
constexpr const char* kDialCharacters = "0123456789@!#*,;ABCDSW";
constexpr std::uint32_t kRetryWaitMs = 10000;

void show_box(Hwnd dialog, const char* text)
{
    ws_message_box(dialog, text, "ZEM", MB_OK | MB_WARNING);
}

void show_status(Hwnd dialog, const char* text)
{
    ws_set_dlg_item_text(dialog, kStatusLine, text);
}

void initialise_modem()
{
    if (dialer.modem_initialised)
        return;
    if (settings.init[0] != '\0')
        send_caret_string(settings.init);
    else
        com_put_string(kDefaultInit);
    dial_pause(2);
    com_drain_input();
    // A line that went away took the init string with it.
    dialer.modem_initialised = com.open_port != 0;
}

void send_dial_command(const char* number)
{
    if (settings.dialprefix[0] != '\0')
        send_caret_string(settings.dialprefix);
    else
        com_put_string(settings.dialmethod == 1 ? "ATDP" : "ATDT");
    for (const char* p = number; *p; ++p)
        if (std::strchr(kDialCharacters, *p))
            com_put_char(std::uint8_t(*p));
    if (settings.dialsuffix[0] != '\0')
        send_caret_string(settings.dialsuffix);
    else
        com_put_char('\r');
}

// The pause before the next attempt; false when the dial stopped in it.
// What the modem says meanwhile is late news and is dropped; reading it
// also finds a line that has gone.
bool wait_to_retry()
{
    const std::uint32_t deadline = clock_ms() + kRetryWaitMs;
    for (;;) {
        com_drain_input();
        if (dial_stopped() || deadline_passed(clock_ms(), deadline))
            return !dial_stopped();
        dial_wait_pass(deadline);
    }
}

int connected(Hwnd dialog, const ModemResult& result)
{
    dialer.line_connected = true;
    const std::uint32_t speed = result.speed != 0 ? result.speed : settings.baud;
    char text[40];
    std::snprintf(text, sizeof text, "Connected at %u Baud", unsigned(speed));
    show_status(dialog, text);
    if (speed != settings.baud) {
        settings.baud = speed;
        com_set_baud(speed);
    }
    dial_pause(6);
    return 1;
}

}  // namespace

int dial_modem(Hwnd dialog)
{
    if (com.open_port == 0) {
        show_box(dialog, "No Comm Port!");
        return 0;
    }
    char number[kNumberLimit + 1];
    if (ws_query_dlg_item_text(dialog, kNumberField, number, sizeof number) == 0) {
        show_box(dialog, "No Phone Number!");
        return 0;
    }
    set_text(settings.phone, number);
    const LineReader reader;
    ws_enable_item(dialog, DID_OK, false);
    ws_set_focus(dialog, DID_CANCEL);
    show_status(dialog, "Initializing...");
    initialise_modem();
    const std::uint32_t wait_ms = std::uint32_t(std::max<int>(settings.dialwait, 0)) * 1000u;
    for (int attempt = 1;; ++attempt) {
        if (dial_stopped())
            return 0;
        show_status(dialog, "Dialing...");
        send_dial_command(number);
        dial_pause(2);
        com_drain_input();
        dialer.line_connected = false;
        const ModemResult result = read_modem_result(clock_ms() + wait_ms);
        if (dial_stopped())
            return 0;
        switch (result.kind) {
        case ResultKind::no_dial_tone:
            show_box(dialog, "No Dial Tone!");
            return 0;
        case ResultKind::connected:
            return connected(dialog, result);
        case ResultKind::timed_out:
            com_put_string(kStopModem);
            break;
        case ResultKind::retry:
            break;
        }
        dial_pause(1);
        com_drain_input();
        if (attempt >= settings.dialmax) {
            show_box(dialog, "Dialing Abandoned!");
            return 0;
        }
        show_status(dialog, "Waiting to Retry...");
        if (!wait_to_retry())
            return 0;
    }
}

}  // namespace zem
