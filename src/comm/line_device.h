// A line device: what stands where the serial driver's control calls stood.
// The COM port layer keeps every behaviour the user sees; a device maps the
// calls to one kind of Linux line. Calls return 0 or an errno value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zem {

// The driver's device control block; the layer changes only the flow byte
// and the XON/XOFF characters and keeps the rest as the device reported it.
struct DeviceControlBlock {
    std::uint16_t write_timeout = 0;
    std::uint16_t read_timeout = 0;
    std::uint8_t handshake = 0;
    std::uint8_t flow_replace = 0;
    std::uint8_t timeout_flags = 0;
    std::uint8_t error_char = 0;
    std::uint8_t break_char = 0;
    std::uint8_t xon = 0x11;
    std::uint8_t xoff = 0x13;
};

// Bits of `flow_replace`.
constexpr std::uint8_t kAutoTransmitFlow = 0x01;  // obey XON/XOFF from the line
constexpr std::uint8_t kAutoReceiveFlow = 0x02;   // send XON/XOFF as input fills
constexpr std::uint8_t kNullStripping = 0x08;
constexpr std::uint8_t kRtsMask = 0xC0;
constexpr std::uint8_t kRtsHeldOn = 0x40;         // with CTS: hardware flow

// Modem input signal bits.
constexpr std::uint8_t kClearToSend = 0x10;
constexpr std::uint8_t kDataSetReady = 0x20;
constexpr std::uint8_t kRingIndicator = 0x40;
constexpr std::uint8_t kCarrierDetect = 0x80;

// What the terminal is and how big its screen is, for a line that tells
// the far end (a Telnet server asks).
struct LineScreen {
    int columns = 80;
    int rows = 24;
    std::vector<std::string> names{"VT220", "VT100"};  // the terminal's names, most capable first
    bool operator==(const LineScreen&) const = default;
};
// How a line that has gone may come back: not at all (a command that
// ended), when its path appears again, or by trying again after a pause.
enum class ReturnWay { none, path_appears, timed_retry };

struct QueueCount {
    std::uint16_t waiting = 0;
    std::uint16_t size = 0;
};

class LineDevice {
public:
    virtual ~LineDevice() = default;

    virtual bool is_character_device() const = 0;
    virtual int set_baud(std::uint32_t bits_per_second) = 0;
    virtual int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) = 0;
    virtual int get_dcb(DeviceControlBlock& dcb) = 0;
    virtual int set_dcb(const DeviceControlBlock& dcb) = 0;
    virtual int rx_queue(QueueCount& count) = 0;
    virtual int tx_queue(QueueCount& count) = 0;
    virtual int read(std::uint8_t* buffer, int max, int& got) = 0;
    virtual int write(const std::uint8_t* bytes, int count, int& written) = 0;
    // ENOTSUP on a line that cannot hold a break.
    virtual int set_break(bool on) = 0;
    // ENOTSUP on a line without DTR.
    virtual int set_dtr(bool on) = 0;
    virtual int modem_input(std::uint8_t& signals) = 0;
    // Reading either word clears it; a non-zero error word means an overrun,
    // parity or framing error since the last read. No part of the program
    // uses the event word, so no device needs to keep one.
    virtual int com_event(std::uint16_t& word)
    {
        word = 0;
        return 0;
    }
    virtual int com_error(std::uint16_t& word) = 0;
    virtual int flush_input() = 0;
    // Restarts output that something on the line stopped (an XOFF taken as
    // flow control); a line whose output nothing can stop has nothing to do.
    virtual int resume_output() { return 0; }
    // A descriptor that becomes readable when line data (or a hang-up)
    // arrives, for waits that block; -1 when the device has none.
    virtual int wait_descriptor() const = 0;
    // A descriptor that becomes writable when the transmit queue has room.
    virtual int write_wait_descriptor() const { return wait_descriptor(); }
    // Why the line has gone, in words for the user, once a call found it
    // gone with the error; empty when the device has nothing to add to the
    // name of the call that failed.
    virtual std::string gone_reason(int) { return {}; }
    // The terminal or its screen changed; most lines have no one to tell.
    virtual void set_screen(const LineScreen&) {}
    // What the line itself agreed or noted, for the status line; empty when
    // it has nothing beyond the port's settings.
    virtual std::string line_status() { return {}; }
    virtual ReturnWay return_way() const { return ReturnWay::none; }
};

// Opens the line a device spec names: a tty path, "exec:COMMAND", "mem:" or
// a network spec (tcp:, telnet:, rfc2217:). On failure returns null and sets
// error to an errno value, and failure to the words for the user when the
// line has its own (ECANCELED: the user stopped it, nothing to say).
std::unique_ptr<LineDevice> open_line_device(const std::string& spec, int& error, std::string& failure);

}  // namespace zem
