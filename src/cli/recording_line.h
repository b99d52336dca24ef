// A line device that passes every call on and keeps what was written and
// when data last came, so a tool can show what the terminal sent to a real
// line and tell when the line has gone quiet.
#pragma once

#include <memory>
#include <string>

#include "comm/clock.h"
#include "comm/line_device.h"

namespace zem {

// Owns the wrapped device but only borrows the string and the time mark, so both must outlive it.
// Reads and writes leave their traces there; results and error codes go back to the caller as the
// wrapped line gave them.
class RecordingLine final : public LineDevice {
public:
    RecordingLine(std::unique_ptr<LineDevice> line, std::string& sent, std::uint32_t& last_data)
        : line_(std::move(line)), sent_(sent), last_data_(last_data)
    {
    }

    bool is_character_device() const override { return line_->is_character_device(); }
    int set_baud(std::uint32_t bps) override { return line_->set_baud(bps); }
    int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) override
    {
        return line_->set_line_control(bits, parity, stop);
    }
    int get_dcb(DeviceControlBlock& dcb) override { return line_->get_dcb(dcb); }
    int set_dcb(const DeviceControlBlock& dcb) override { return line_->set_dcb(dcb); }
    int rx_queue(QueueCount& count) override { return line_->rx_queue(count); }
    int tx_queue(QueueCount& count) override { return line_->tx_queue(count); }
    int read(std::uint8_t* buffer, int max, int& got) override
    {
        int rc = line_->read(buffer, max, got);
        // Tests the byte count and not rc, so data that arrives along with an error still counts
        // as activity. A read that brings nothing leaves the mark alone; otherwise constant
        // polling would make a silent line look busy.
        if (got > 0)
            last_data_ = clock_ms();
        return rc;
    }
    int write(const std::uint8_t* bytes, int count, int& written) override
    {
        int rc = line_->write(bytes, count, written);
        // Appends what the line accepted, not what was offered: with count 10 and written 4 the
        // first 4 bytes are kept, and a later call with the other 6 adds them once. The explicit
        // length keeps zero bytes. The wrapped device must set written to 0 or more, even when it
        // fails.
        sent_.append(reinterpret_cast<const char*>(bytes), std::size_t(written));
        return rc;
    }
    int set_break(bool on) override { return line_->set_break(on); }
    int set_dtr(bool on) override { return line_->set_dtr(on); }
    int modem_input(std::uint8_t& signals) override { return line_->modem_input(signals); }
    int com_event(std::uint16_t& word) override { return line_->com_event(word); }
    int com_error(std::uint16_t& word) override { return line_->com_error(word); }
    int flush_input() override { return line_->flush_input(); }
    int wait_descriptor() const override { return line_->wait_descriptor(); }
    int write_wait_descriptor() const override { return line_->write_wait_descriptor(); }
    std::string gone_reason(int error) override { return line_->gone_reason(error); }
    ReturnWay return_way() const override { return line_->return_way(); }

private:
    std::unique_ptr<LineDevice> line_;
    std::string& sent_;
    std::uint32_t& last_data_;
};

}  // namespace zem
