// The modem model on the mem: line: modem_sim's Hayes modem answering
// in-process on the program's own clock, simulated or not, for unit tests
// that need carrier, break, line errors or the simulated clock. Made in a
// test after the records are reset; it detaches itself when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/device_mem.h"
#include "support/hayes_modem.h"

namespace zem::test {

struct ModemEvent {
    std::uint32_t at = 0;  // clock_ms when it happened
    std::string text;      // as modem_sim logs it
};

class MemModem final : public MemPeer {
public:
    explicit MemModem(const ModemScript& script = {});
    ~MemModem() override;
    MemModem(const MemModem&) = delete;
    MemModem& operator=(const MemModem&) = delete;

    void catch_up() override;
    void heard(const std::uint8_t* bytes, int count) override;
    void break_changed(bool on) override;
    void dtr_changed(bool on) override;
    void closed() override;

    // The events whose text starts with the prefix, in order.
    std::vector<ModemEvent> events_starting(const std::string& prefix) const;

    Modem modem;
    std::vector<ModemEvent> events;

private:
    void after_change();
};

}  // namespace zem::test
