// The Telnet client side of a network line: the option negotiation (one
// four-state machine per option and direction, so no answer ever loops),
// IAC escaping both ways, the NVT CR rule while BINARY is off, and the
// terminal type and window size the server may ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comm/line_device.h"

namespace zem {

namespace telnet {
constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kBrk = 243, kSe = 240;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kLinemode = 34, kComPort = 44;
}  // namespace telnet

class Telnet {
public:
    // A state of one option in one direction (the queue bit folded in).
    enum Q : std::uint8_t { kNo, kYes, kWantNo, kWantNoOpposite, kWantYes, kWantYesOpposite };

    // With com_port the COM-PORT-OPTION is offered and accepted.
    explicit Telnet(bool com_port) : com_port_(com_port) {}

    // The offers made at connect: BINARY and SGA both ways, COM-PORT-OPTION.
    void start();
    // Takes bytes from the wire; the data among them goes to out (at most n
    // bytes), and what the negotiation answers is queued for the wire.
    std::size_t decode(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
    // Data for the wire: 0xFF doubled, a bare CR as CR NUL without BINARY.
    void encode(const std::uint8_t* in, std::size_t n);
    // IAC SB option payload IAC SE, 0xFF in the payload doubled.
    void subnegotiate(std::uint8_t option, const std::vector<std::uint8_t>& payload);
    void command(std::uint8_t code);
    void set_screen(const LineScreen& screen);

    // What waits to go on the wire; the device takes it from here.
    std::vector<std::uint8_t>& wire() { return wire_; }

    Q ours(std::uint8_t option) const { return us_[option]; }
    Q theirs(std::uint8_t option) const { return him_[option]; }

    // The COM-PORT-OPTION agreed (true) or refused (false), and its
    // subnegotiations.
    std::function<void(bool)> on_com_port;
    std::function<void(const std::vector<std::uint8_t>&)> on_com_port_data;

private:
    enum class Side { us, him };
    void receive(std::uint8_t verb, std::uint8_t option);
    void ask(Side side, std::uint8_t option, bool on);
    void step(Side side, std::uint8_t option, Q next, std::uint8_t reply);
    void changed(Side side, std::uint8_t option, Q before);
    bool accepts(Side side, std::uint8_t option) const;
    void end_subnegotiation();
    void send_window_size();

    enum class In : std::uint8_t { data, iac, verb, sb_option, sb_data, sb_iac };
    bool com_port_;
    Q us_[256]{};
    Q him_[256]{};
    In in_ = In::data;
    std::uint8_t verb_ = 0;
    bool after_cr_ = false;
    std::uint8_t sb_option_ = 0;
    std::vector<std::uint8_t> sb_;
    std::vector<std::uint8_t> wire_;
    LineScreen screen_;
    std::size_t ttype_next_ = 0;
};

}  // namespace zem
