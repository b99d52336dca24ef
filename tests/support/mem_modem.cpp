/*
 * Passes what happens on the mem: line to the modem model, stamped with clock_ms, and collects its
 * log as events. Replies go straight into mem_line.to_terminal. Calls that can change the model
 * end in after_change, which republishes carrier, wake time and line fault in the global mem_line
 * and clock_state.
 */
#include "support/mem_modem.h"

#include <cerrno>

#include "comm/clock.h"

namespace zem::test {

MemModem::MemModem(const ModemScript& script)
{
    modem.script = script;
    modem.send = [](std::string_view bytes) { mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end()); };
    modem.log = [this](std::uint32_t at, const std::string& text) { events.push_back({at, text}); };
    mem_line.peer = this;
    after_change();
}

MemModem::~MemModem()
{
    // A MemModem made later may have taken the peer slot, and it must stay attached.
    if (mem_line.peer == this)
        mem_line.peer = nullptr;
    clock_state.wake_set = false;
}

void MemModem::catch_up()
{
    modem_run(modem, clock_ms());
    after_change();
}

void MemModem::heard(const std::uint8_t* bytes, int count)
{
    modem_receive(modem, std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(count)), clock_ms());
    after_change();
}

void MemModem::break_changed(bool on)
{
    events.push_back({clock_ms(), on ? "break on" : "break off"});
}

void MemModem::dtr_changed(bool on)
{
    // The model hangs up first, so whatever it logs comes before "dtr off".
    if (!on)
        modem_dtr_dropped(modem, clock_ms());
    events.push_back({clock_ms(), on ? "dtr on" : "dtr off"});
    after_change();
}

void MemModem::closed()
{
    modem_dtr_dropped(modem, clock_ms());
    events.push_back({clock_ms(), "line closed"});
    after_change();
}

std::vector<ModemEvent> MemModem::events_starting(const std::string& prefix) const
{
    std::vector<ModemEvent> out;
    // rfind from position 0 matches only at the start; an empty prefix selects every event.
    for (const ModemEvent& e : events)
        if (e.text.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

// What the terminal can see of the modem: carrier, the time it speaks next,
// and a line that has gone when the host's script ends it.
void MemModem::after_change()
{
    mem_line.carrier = modem_carrier(modem);
    // With nothing due, wake_set turns false, which cancels an earlier wake.
    clock_state.wake_set = modem_next_event(modem, clock_state.wake_at);
    if (modem.exit_requested)
        mem_line.faults.rx_queue = EIO;
}

}  // namespace zem::test
