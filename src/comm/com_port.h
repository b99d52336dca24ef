// The one serial line of the program: COM1 to COM3, each mapped to a line
// device spec, with the blocking operations every other part uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "comm/clock.h"
#include "comm/line_device.h"
#include "comm/line_intake.h"
#include "shell/ws.h"

namespace zem {

constexpr int kComPorts = 3;
constexpr int kMaxRead = 1024;
constexpr std::uint32_t kTransmitWaitMs = 5000;

// The speeds offered by name: the Comm setup's buttons, and the connect
// speeds of a modem that the line follows.
constexpr std::uint32_t kCommonSpeeds[] = {300,   1200,   2400,   4800,   9600,   19200,
                                           38400, 57600, 115200, 230400, 460800, 921600};

struct ComPortState {
    std::int16_t open_port = 0;  // COM number actually open, 0 when none
    bool ever_opened = false;    // a line has been open during this run
    std::unique_ptr<LineDevice> port_handle;
    // What COM1, COM2 and COM3 lead to.
    std::string device_specs[kComPorts] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"};
    // Set on the command line: the files read at start-up leave it.
    bool spec_given[kComPorts] = {};
    // When a break was last asked of a line that cannot send one.
    bool break_refused = false;
    std::uint32_t break_refused_at = 0;
    // The terminal and its screen, as a line that tells the far end shows them.
    LineScreen screen;
    // Given each device as it is opened, for a tool that wraps the line.
    std::function<std::unique_ptr<LineDevice>(std::unique_ptr<LineDevice>)> wrap_line;
};

extern ComPortState com;

int com_open(Hwnd owner);
// Opens the port's line again, as it was set, after it went away: no box,
// and what was counted and shown goes on. Whether it is open.
bool com_reopen(std::int16_t port, const std::string& spec);
// Whether a device call's error means the device is not coming back: an
// unplugged adapter, a command on the line that ended, a hang-up.
bool line_gone(int error);
void com_close();
// The control block's flow byte (and XON/XOFF characters) for a `flow`
// setting, as opening the port sets them; other values count as software.
void set_flow_control(DeviceControlBlock& dcb, int flow);
// Tells the line of the terminal and its screen when they change.
void com_set_screen(const LineScreen& screen);
void com_set_baud(std::uint32_t bits_per_second);
std::uint16_t com_rx_count();
int com_read(std::uint8_t* buffer, int max);
// As com_read without its cut at kMaxRead: the protocols take what a line
// holds in one read.
int com_read_block(std::uint8_t* buffer, int max);
// The one way a transfer reads the line: what the line holds (at most max
// bytes), waiting until the deadline for the first of them. Between looks
// it handles up to yield_messages of the window's messages. Returns the
// count read, or one of the ends below; a queued quit sets stop. A time-out
// also restarts the line's output, should something have stopped it.
constexpr int kComTimedOut = 0;
constexpr int kComStopped = -1;
constexpr int kComLineLost = -2;
int com_read_wait(std::uint8_t* buffer, int max, std::uint32_t deadline, bool& stop, int yield_messages);
void com_put_char(std::uint8_t b);
void com_put_string(const char* text);
// Writes a block of bytes (NULs included) with the transmit wait of
// com_put_char, for the protocols that send a packet at a time.
void com_write(const std::uint8_t* bytes, int count);
void com_send_break();
void com_drain_input();
// Whether every byte written has left the transmit queue; false, quietly,
// when no line is open or the queue cannot be counted.
bool com_tx_empty();
int com_carrier();
// The modem input signals (kCarrierDetect and the rest); false, quietly,
// when no line is open or the line has no modem lines to read.
bool com_modem_signals(std::uint8_t& signals);
// Raises or drops DTR: 1 when done (or when the failure has been reported),
// 0 when no line is open or the line has no DTR.
int com_set_dtr(bool on);
// Blocks until line data arrives, a window message is pending or the
// deadline comes; with no line open it only waits for the other two. Data
// already in the intake ends it at once.
void com_wait_input(std::uint32_t deadline);
// Sends the text with ^X standing for the control character X.
void send_caret_string(const char* text);

}  // namespace zem
