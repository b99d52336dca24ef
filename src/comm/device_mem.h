// The "mem:" line: in-process queues for tests and the command-line tools.
// What the host sends is pushed into `to_terminal`, what the terminal sends
// collects in `from_terminal`, and any call can be made to fail.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "comm/line_device.h"

namespace zem {

// A far end that answers, such as a modem model: it hears what the terminal
// sends, speaks into `to_terminal` as time passes and sets `carrier`.
class MemPeer {
public:
    virtual ~MemPeer() = default;
    // Before every call on the line: what has fallen due by now happens.
    virtual void catch_up() = 0;
    virtual void heard(const std::uint8_t* bytes, int count) = 0;
    virtual void break_changed(bool on) = 0;
    virtual void dtr_changed(bool on) = 0;
    // The line was closed, which drops DTR.
    virtual void closed() = 0;
};

// Error codes the next calls return (0: succeed).
struct MemFaults {
    int open = 0;
    int set_baud = 0;
    int set_line_control = 0;
    int get_dcb = 0;
    int set_dcb = 0;
    int rx_queue = 0;
    int tx_queue = 0;
    int read = 0;
    int write = 0;
    int modem_input = 0;
    int set_dtr = 0;
};

struct MemLine {
    std::deque<std::uint8_t> to_terminal;
    std::string from_terminal;
    MemFaults faults;
    bool character_device = true;
    bool carrier = true;
    bool data_set_ready = true;
    bool clear_to_send = true;
    bool ring = false;
    bool dtr = false;  // raised while the line is open, unless dropped
    int dtr_drops = 0;
    bool open = false;
    int opens = 0;                    // how often the line was opened
    std::uint16_t pending_error = 0;  // the next COM error word
    std::uint16_t error_on_read = 0;  // an error word that comes with each read
    std::uint16_t tx_size = 4096;
    std::uint16_t tx_waiting = 0;
    std::uint32_t baud = 0;
    std::uint8_t bits = 8, parity = 0, stop = 0;
    DeviceControlBlock dcb{1000, 1000, 0x01, 0x40, 0x02, 0x3F, 0x00, 0x11, 0x13};
    int breaks = 0;  // break conditions started
    bool break_on = false;
    int flushes = 0;
    MemPeer* peer = nullptr;  // the test's, when it has one
};

extern MemLine mem_line;

std::unique_ptr<LineDevice> open_mem_device(int& error);

}  // namespace zem
