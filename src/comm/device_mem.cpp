#include "comm/device_mem.h"

#include <algorithm>

namespace zem {

MemLine mem_line;

namespace {

class MemDevice final : public LineDevice {
public:
    MemDevice() { mem_line.open = true; ++mem_line.opens; }
    ~MemDevice() override { mem_line.open = false; }

    bool is_character_device() const override { return mem_line.character_device; }

    int set_baud(std::uint16_t bps) override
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
        count.waiting = std::uint16_t(std::min<std::size_t>(mem_line.to_terminal.size(), 0xFFFF));
        count.size = 4096;
        return mem_line.faults.rx_queue;
    }

    int tx_queue(QueueCount& count) override
    {
        count.waiting = mem_line.tx_waiting;
        count.size = mem_line.tx_size;
        return mem_line.faults.tx_queue;
    }

    int read(std::uint8_t* buffer, int max, int& got) override
    {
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
        written = 0;
        if (mem_line.faults.write != 0)
            return mem_line.faults.write;
        mem_line.from_terminal.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
        written = count;
        if (mem_line.peer)
            mem_line.peer();
        return 0;
    }

    int set_break(bool on) override
    {
        if (on && !mem_line.break_on)
            ++mem_line.breaks;
        mem_line.break_on = on;
        return 0;
    }

    int modem_input(std::uint8_t& signals) override
    {
        signals = mem_line.carrier ? kCarrierDetect : 0;
        return mem_line.faults.modem_input;
    }

    int com_error(std::uint16_t& word) override
    {
        word = mem_line.pending_error;
        mem_line.pending_error = 0;
        return 0;
    }

    int flush_input() override
    {
        mem_line.to_terminal.clear();
        ++mem_line.flushes;
        return 0;
    }

    int wait_descriptor() const override { return -1; }
};

}  // namespace

std::unique_ptr<LineDevice> open_mem_device(int& error)
{
    error = mem_line.faults.open;
    if (error != 0)
        return nullptr;
    return std::make_unique<MemDevice>();
}

}  // namespace zem
