// The COM-PORT-OPTION over Telnet: the serial port's speed, framing, flow
// control, DTR, RTS and break asked of the server, and the modem lines and
// settings it reports. Nothing is sent before the option is agreed; each
// reply is matched to its request by kind, and a reply that never comes is
// noted once, never fatal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zem {

class ComPortControl {
public:
    // The kinds of request a reply answers.
    enum Kind : std::uint8_t { kBaud, kDataSize, kParity, kStopSize, kFlow, kBreak, kDtr, kRts, kKinds };

    // send takes a payload for IAC SB COM-PORT-OPTION ... IAC SE.
    explicit ComPortControl(std::function<void(const std::vector<std::uint8_t>&)> send) : send_(std::move(send)) {}

    // The option offered: an offer left unanswered is noted as a missing reply is.
    void offered(std::uint32_t now) { offered_at_ = now; }
    // The option agreed or refused; on agreement every setting goes out.
    void negotiated(bool agreed, std::uint32_t now);
    // A subnegotiation from the server (its code first).
    void received(const std::vector<std::uint8_t>& payload);
    // Requests missing their reply past the wait get their one note.
    void check_replies(std::uint32_t now);

    // The settings as the line wants them; sent at once once agreed.
    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; stop 1, 2, 3 (1.5);
    // flow 0 XON/XOFF, 1 hardware, 2 none.
    void set_baud(std::uint32_t baud, std::uint32_t now);
    void set_framing(int bits, int parity, int stop, std::uint32_t now);
    void set_flow(int flow, std::uint32_t now);
    void set_break(bool on, std::uint32_t now);
    void set_dtr(bool on, std::uint32_t now);

    bool agreed() const { return agreed_; }
    bool refused() const { return refused_; }
    // The server asked for no data until it resumes.
    bool suspended() const { return suspended_; }
    // The last modem state the server reported (CD 0x80, RI 0x40, DSR 0x20, CTS 0x10).
    std::optional<std::uint8_t> modem_state() const { return modem_; }
    // Line errors (framing, parity, overrun) reported since the last look.
    bool take_line_error();
    // "57600 8N1" as the server reports it, empty until it has.
    std::string reported_line() const;
    // What is worth a note: no reply to a request, the option refused.
    const std::string& note() const { return note_; }

private:
    void request(Kind kind, std::uint8_t code, const std::vector<std::uint8_t>& value, std::uint32_t now);
    void send_all(std::uint32_t now);

    std::function<void(const std::vector<std::uint8_t>&)> send_;
    bool agreed_ = false;
    bool refused_ = false;
    bool suspended_ = false;
    std::uint32_t offered_at_ = 0;
    bool offer_noted_ = false;
    std::uint32_t baud_ = 0;  // 0: not set, so not sent
    int bits_ = 0, parity_ = 0, stop_ = 0;
    bool framing_set_ = false;
    int flow_ = -1;
    bool dtr_ = true;
    // Reported by the server.
    std::uint32_t reported_baud_ = 0;
    int reported_bits_ = 0, reported_parity_ = -1, reported_stop_ = 0;
    std::optional<std::uint8_t> modem_;
    bool line_error_ = false;
    struct Pending {
        bool waiting = false;
        std::uint32_t since = 0;
        bool noted = false;
    };
    Pending pending_[kKinds];
    std::string note_;
};

}  // namespace zem
