#include "comm/device_mem.h"

#include <algorithm>
#include <utility>

namespace zem {

MemLine mem_line;

namespace {

void peer_catch_up()
{
    if (mem_line.peer)
        mem_line.peer->catch_up();
}

class MemDevice final : public LineDevice {
public:
    MemDevice()
    {
        mem_line.open = true;
        mem_line.dtr = true;
        ++mem_line.opens;
    }
    ~MemDevice() override
    {
        mem_line.open = false;
        mem_line.dtr = false;
        if (mem_line.peer)
            mem_line.peer->closed();
    }

    bool is_character_device() const override { return mem_line.character_device; }

    int set_baud(std::uint32_t bps) override
    {
        if (mem_line.faults.set_baud == 0)
            mem_line.baud = bps;
        return mem_line.faults.set_baud;
    }

    int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) override
    {
        if (mem_line.faults.set_line_control == 0) {
            mem_line.bits = bits;
            mem_line.parity = parity;
            mem_line.stop = stop;
        }
        return mem_line.faults.set_line_control;
    }

    int get_dcb(DeviceControlBlock& dcb) override
    {
        if (mem_line.faults.get_dcb == 0)
            dcb = mem_line.dcb;
        return mem_line.faults.get_dcb;
    }

    int set_dcb(const DeviceControlBlock& dcb) override
    {
        if (mem_line.faults.set_dcb == 0)
            mem_line.dcb = dcb;
        return mem_line.faults.set_dcb;
    }

    int rx_queue(QueueCount& count) override
    {
        peer_catch_up();
        count.waiting = std::uint16_t(std::min<std::size_t>(mem_line.to_terminal.size(), 0xFFFF));
        count.size = 4096;
        return mem_line.faults.rx_queue;
    }

    int tx_queue(QueueCount& count) override
    {
        peer_catch_up();
        count.waiting = mem_line.tx_waiting;
        count.size = mem_line.tx_size;
        return mem_line.faults.tx_queue;
    }

    int read(std::uint8_t* buffer, int max, int& got) override
    {
        peer_catch_up();
        got = 0;
        if (mem_line.faults.read != 0)
            return mem_line.faults.read;
        if (mem_line.error_on_read != 0)
            mem_line.pending_error = mem_line.error_on_read;
        while (got < max && !mem_line.to_terminal.empty()) {
            buffer[got++] = mem_line.to_terminal.front();
            mem_line.to_terminal.pop_front();
        }
        return 0;
    }

    int write(const std::uint8_t* bytes, int count, int& written) override
    {
        peer_catch_up();
        written = 0;
        if (mem_line.faults.write != 0)
            return mem_line.faults.write;
        mem_line.from_terminal.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
        written = count;
        if (mem_line.peer)
            mem_line.peer->heard(bytes, count);
        return 0;
    }

    int set_break(bool on) override
    {
        peer_catch_up();
        if (on && !mem_line.break_on)
            ++mem_line.breaks;
        if (mem_line.peer && on != mem_line.break_on)
            mem_line.peer->break_changed(on);
        mem_line.break_on = on;
        return 0;
    }

    int set_dtr(bool on) override
    {
        peer_catch_up();
        if (mem_line.faults.set_dtr != 0)
            return mem_line.faults.set_dtr;
        const bool changed = on != mem_line.dtr;
        if (changed && !on)
            ++mem_line.dtr_drops;
        mem_line.dtr = on;
        if (mem_line.peer && changed)
            mem_line.peer->dtr_changed(on);
        return 0;
    }

    int modem_input(std::uint8_t& signals) override
    {
        peer_catch_up();
        signals = 0;
        if (mem_line.faults.modem_input != 0)
            return mem_line.faults.modem_input;
        const std::pair<bool, std::uint8_t> lines[] = {{mem_line.carrier, kCarrierDetect},
                                                       {mem_line.data_set_ready, kDataSetReady},
                                                       {mem_line.clear_to_send, kClearToSend},
                                                       {mem_line.ring, kRingIndicator}};
        for (const auto& [on, signal] : lines)
            if (on)
                signals |= signal;
        return 0;
    }

    int com_error(std::uint16_t& word) override
    {
        peer_catch_up();
        word = mem_line.pending_error;
        mem_line.pending_error = 0;
        return 0;
    }

    int flush_input() override
    {
        peer_catch_up();
        mem_line.to_terminal.clear();
        ++mem_line.flushes;
        return 0;
    }

    int wait_descriptor() const override { return -1; }
};

}  // namespace

std::unique_ptr<LineDevice> open_mem_device(int& error)
{
    // Decided before the device is built, so a failed open neither raises the opens count nor
    // marks the line open.
    error = mem_line.faults.open;
    if (error != 0)
        return nullptr;
    return std::make_unique<MemDevice>();
}

}  // namespace zem
