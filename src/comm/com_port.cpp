#include "comm/com_port.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/line_counters.h"
#include "comm/line_intake.h"
#include "comm/line_reconnect.h"
#include "config/settings.h"

namespace zem {

ComPortState com;

namespace {

LineDevice* line()
{
    return com.open_port > 0 ? com.port_handle.get() : nullptr;
}

// A failed call on the open line. A device that has gone is closed before
// its box opens, so that nothing run while the box is up (a timer, a key)
// meets it again: it is reported once, and every call after finds no port.
void line_error(const char* format, int error)
{
    std::string text;
    if (line_gone(error)) {
        const std::int16_t port = com.open_port;
        ReturnWay way = ReturnWay::none;
        if (LineDevice* device = line()) {
            if (const std::string reason = device->gone_reason(error); !reason.empty())
                text = "The line has closed: " + reason;
            way = device->return_way();
        }
        com_close();
        if (port > 0 && settings.reconnect)
            reconnect_wait(port, com.device_specs[port - 1], way);
    }
    if (text.empty()) {
        char call[96];
        std::snprintf(call, sizeof call, format, error);
        text = call;
    }
    ws_message_box(ws_active_window(), text.c_str(), "ZEM", MB_OK | MB_WARNING);
}

void config_error(Hwnd owner, const char* format, int error)
{
    com_close();
    char text[96];
    std::snprintf(text, sizeof text, format, error);
    ws_message_box(owner, text, "ZEM", MB_OK | MB_CRITICAL);
}

std::string open_failure_text(const char* name, const std::string& spec, int error)
{
    std::string text = std::string("Unable to Open Port '") + name + "' (e)";
    if (error == EBUSY)
        text += "\n" + spec + " is in use by another program.";
    else if (error != 0)
        text += "\n" + spec + ": " + std::strerror(error);
    // Serial ports belong to that group on the usual distributions.
    if (error == EACCES || error == EPERM)
        text += " (is your user in the dialout group?)";
    return text;
}

// A failure the intake met while draining, reported now that a reader
// has taken every byte that came before it.
void report_intake_failure()
{
    LineIntake& in = line_intake;
    // Kept while the box is up, so the loops under it do not drain into
    // the same failure again.
    line_error(in.error_format, in.error);
    in.error = 0;
    in.error_format = nullptr;
}

// The framing and flow the settings ask for; 0, or the failed call's error
// with its format for the box.
int set_up_line(LineDevice& device, const char*& format)
{
    format = "Error %d on 'Set Line Control'";
    if (int rc = device.set_line_control(std::uint8_t(settings.bits), std::uint8_t(settings.parity),
                                         std::uint8_t(settings.stop)))
        return rc;
    DeviceControlBlock dcb;
    format = "Error %d on 'Get DCB Info'";
    if (int rc = device.get_dcb(dcb))
        return rc;
    set_flow_control(dcb, settings.flow);
    format = "Error %d on 'Set DCB Info'";
    return device.set_dcb(dcb);
}

void install_line(std::int16_t port, std::unique_ptr<LineDevice> device)
{
    device->set_screen(com.screen);
    com.port_handle = com.wrap_line ? com.wrap_line(std::move(device)) : std::move(device);
    com.open_port = port;
    com.ever_opened = true;
    intake_clear();
    ws_set_line_intake(com_intake_drain, com_intake_descriptor);
}

constexpr std::uint32_t kBackoffMs = 10;
constexpr std::uint32_t kBreakMs = 250;

// Pauses for a moment, or until the deadline if that comes first.
void pause_briefly(std::uint32_t now, std::uint32_t deadline)
{
    std::uint32_t next = now + kBackoffMs;
    ws_wait(-1, WaitFor::output, deadline_passed(next, deadline) ? deadline : next);
}

// Waits until the deadline for room for count bytes; false when none came.
bool wait_for_room(int count, std::uint32_t deadline)
{
    // What the host sends meanwhile waits in the intake: host input must not
    // run inside the write that host input itself may be making.
    const LineReader reader;
    bool backoff = false;
    for (;;) {
        const std::uint32_t now = clock_ms();
        // A program that is ending drops what it could not send.
        if (deadline_passed(now, deadline) || ws_quit_pending())
            return false;
        LineDevice* device = line();
        if (!device)
            return true;  // the write finds the missing line
        QueueCount q;
        if (int rc = device->tx_queue(q); rc != 0) {
            // Without a count there is no telling; let the write decide
            // rather than repeat the box until the deadline.
            line_error("Error %d on 'GetOutQueueCount'", rc);
            return true;
        }
        if (int(q.size) - int(q.waiting) >= count)
            return true;
        // The window stays alive while the line is full; a message handled
        // here may write to the line itself.
        if (pump_messages())
            continue;
        if (int(q.size) < count) {
            // It can never fit: the string is dropped when the time is up.
            ws_wait(-1, WaitFor::output, deadline);
        } else if (backoff) {
            // The device says writable but the queue is still full: pause
            // instead of asking again at once.
            pause_briefly(now, deadline);
            backoff = false;
        } else {
            backoff = ws_wait(device->write_wait_descriptor(), WaitFor::output, deadline);
        }
    }
}

// Writes the bytes once there is room for all of them. Should the device
// take only part, the rest follows as room comes, so nothing is lost short
// of the transmit time running out.
void put_bytes(const std::uint8_t* bytes, int count)
{
    const std::uint32_t deadline = clock_ms() + kTransmitWaitMs;
    int sent = 0;
    while (sent < count) {
        if (!wait_for_room(count - sent, deadline))
            return;
        LineDevice* device = line();
        if (!device)
            return;  // closed while we waited; its box has been shown
        int written = 0;
        if (int rc = device->write(bytes + sent, count - sent, written); rc != 0) {
            line_error("Error %d on Write to Com Port", rc);
            return;
        }
        sent += written;
        count_bytes(line_counters.sent, clock_ms(), written);
        if (written == 0)
            pause_briefly(clock_ms(), deadline);
    }
}

}  // namespace

bool line_gone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

int com_open(Hwnd owner)
{
    if (settings.port < 1 || settings.port > kComPorts)
        settings.port = 1;
    if (com.open_port > 0 && com.open_port != settings.port)
        com_close();
    // The user's choice of a line ends the wait for the one that went.
    reconnect_stop();
    if (com.open_port == 0) {
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", settings.port);
        const std::string& spec = com.device_specs[settings.port - 1];
        int error = 0;
        std::string failure;
        std::unique_ptr<LineDevice> device = open_line_device(spec, error, failure);
        if (!device) {
            if (error != ECANCELED)
                ws_message_box(owner, failure.empty() ? open_failure_text(name, spec, error).c_str() : failure.c_str(),
                               "ZEM", MB_OK | MB_CRITICAL);
            return 0;
        }
        if (!device->is_character_device()) {
            ws_message_box(owner, "Invalid COM Port!", "ZEM", MB_OK | MB_WARNING);
            return 0;
        }
        install_line(settings.port, std::move(device));
        line_counters = {};
    }
    com_set_baud(settings.baud);
    // The speed box runs the loop: the line may have gone meanwhile, and its
    // box has been shown.
    if (!line())
        return 0;
    const char* format = nullptr;
    if (int rc = set_up_line(*com.port_handle, format); rc != 0) {
        config_error(owner, format, rc);
        return 0;
    }
    return 1;
}

bool com_reopen(std::int16_t port, const std::string& spec)
{
    int error = 0;
    std::string failure;
    std::unique_ptr<LineDevice> device = open_line_device(spec, error, failure);
    const char* format = nullptr;
    if (!device || !device->is_character_device() || device->set_baud(settings.baud) != 0 ||
        set_up_line(*device, format) != 0)
        return false;
    install_line(port, std::move(device));
    return true;
}

void set_flow_control(DeviceControlBlock& dcb, int flow)
{
    switch (flow) {
    case 1: dcb.flow_replace = kRtsHeldOn | kNullStripping; break;
    case 2: dcb.flow_replace = kNullStripping; break;
    default:
        dcb.flow_replace = kAutoTransmitFlow | kAutoReceiveFlow | kNullStripping;
        dcb.xon = 0x11;
        dcb.xoff = 0x13;
        break;
    }
}

void com_close()
{
    if (com.open_port > 0) {
        com.port_handle.reset();
        com.open_port = 0;
    }
    intake_clear();
}

void com_set_screen(const LineScreen& screen)
{
    if (screen == com.screen)
        return;
    com.screen = screen;
    if (LineDevice* device = line())
        device->set_screen(screen);
}

void com_set_baud(std::uint32_t bits_per_second)
{
    LineDevice* device = line();
    if (!device)
        return;
    if (int rc = device->set_baud(bits_per_second); rc != 0)
        line_error("Error %d on 'Set Baud Rate'", rc);
}

std::uint16_t com_rx_count()
{
    if (!line())
        return 0;
    com_intake_drain();
    if (line_intake.count > 0)
        return std::uint16_t(std::min<std::size_t>(line_intake.count, 0xFFFF));
    if (line_intake.error != 0)
        report_intake_failure();
    return 0;
}

int com_read(std::uint8_t* buffer, int max)
{
    return com_read_block(buffer, std::min(max, kMaxRead));
}

int com_read_block(std::uint8_t* buffer, int max)
{
    if (com_rx_count() == 0)
        return 0;
    return intake_take(buffer, max);
}

int com_read_wait(std::uint8_t* buffer, int max, std::uint32_t deadline, bool& stop, int yield_messages)
{
    for (;;) {
        pump_messages_up_to(yield_messages);
        // A program that is ending stops the reader as its Cancel would.
        if (ws_quit_pending())
            stop = true;
        if (stop)
            return kComStopped;
        if (com.open_port == 0)
            return kComLineLost;
        if (const int got = com_read_block(buffer, max); got > 0)
            return got;
        if (com.open_port == 0)
            return kComLineLost;
        if (deadline_passed(clock_ms(), deadline)) {
            // The far end may be silent only because our output stopped: a
            // stray XOFF under software flow, say. Whatever stopped it, the
            // retry that follows this time-out has to leave.
            if (LineDevice* device = line())
                device->resume_output();
            return kComTimedOut;
        }
        com_wait_input(deadline);
    }
}

void com_put_char(std::uint8_t b)
{
    // The byte is this call's own: a message handled while waiting may write
    // to the line too.
    const std::uint8_t byte = b;
    put_bytes(&byte, 1);
}

void com_put_string(const char* text)
{
    const std::string own(text);
    put_bytes(reinterpret_cast<const std::uint8_t*>(own.data()), int(own.size()));
}

void com_write(const std::uint8_t* bytes, int count)
{
    put_bytes(bytes, count);
}

void com_send_break()
{
    LineDevice* device = line();
    if (!device)
        return;
    // A line that cannot hold a break says so (the status line shows it)
    // rather than seem to send one.
    if (device->set_break(true) == ENOTSUP) {
        com.break_refused = true;
        com.break_refused_at = clock_ms();
        return;
    }
    // The window goes on while the break is held; Escape ends it early.
    ws_pause(kBreakMs, nullptr, true);
    if (LineDevice* after = line())
        after->set_break(false);
}

void com_drain_input()
{
    while (com_rx_count() != 0)
        intake_discard();
}

bool com_tx_empty()
{
    LineDevice* device = line();
    QueueCount q;
    return device && device->tx_queue(q) == 0 && q.waiting == 0;
}

int com_carrier()
{
    LineDevice* device = line();
    if (!device)
        return 0;
    std::uint8_t signals = 0;
    const int rc = device->modem_input(signals);
    // A failed query is only a lost carrier, unless the device itself has gone.
    if (line_gone(rc))
        line_error("Error %d on 'Get Modem Input Signals'", rc);
    return rc == 0 && (signals & kCarrierDetect) ? 1 : 0;
}

bool com_modem_signals(std::uint8_t& signals)
{
    signals = 0;
    LineDevice* device = line();
    return device && device->modem_input(signals) == 0;
}

int com_set_dtr(bool on)
{
    LineDevice* device = line();
    if (!device)
        return 0;
    const int rc = device->set_dtr(on);
    if (rc == ENOTSUP)
        return 0;
    if (rc != 0)
        line_error("Error %d on 'Set Modem Control'", rc);
    return 1;
}

void com_wait_input(std::uint32_t deadline)
{
    // What the intake holds, or a failure it keeps, is there at once.
    if (line_intake.count > 0 || line_intake.error != 0)
        return;
    LineDevice* device = line();
    const int fd = device ? device->wait_descriptor() : -1;
    // A line with no descriptor to watch is looked at once: what is waiting
    // there, or a failure the next read reports, ends the wait.
    QueueCount q;
    if (device && fd < 0 && (device->rx_queue(q) != 0 || q.waiting > 0))
        return;
    ws_wait(fd, WaitFor::input, deadline);
}

void send_caret_string(const char* text)
{
    for (const char* p = text; *p; ++p) {
        if (*p != '^') {
            com_put_char(std::uint8_t(*p));
            continue;
        }
        if (*++p == '\0')
            return;
        int c = std::toupper(static_cast<unsigned char>(*p));
        if (c >= 0x40 && c <= 0x5F)
            com_put_char(std::uint8_t(c & 0x1F));
    }
}

}  // namespace zem
