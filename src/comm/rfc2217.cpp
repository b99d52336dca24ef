#include "comm/rfc2217.h"

#include <algorithm>
#include <cstdio>

#include "comm/clock.h"

namespace zem {

namespace {

// Client codes; the server answers a request with its code plus 100.
constexpr std::uint8_t kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5,
                       kNotifyLineState = 6, kNotifyModemState = 7, kSuspend = 8, kResume = 9,
                       kSetLineStateMask = 10, kSetModemStateMask = 11;
constexpr std::uint8_t kServer = 100;

// SET-CONTROL values.
constexpr std::uint8_t kFlowNone = 1, kFlowXonXoff = 2, kFlowHardware = 3, kBreakOn = 5, kBreakOff = 6,
                       kDtrOn = 8, kDtrOff = 9, kRtsOn = 11;
// Line states worth a note: framing, parity and overrun errors.
constexpr std::uint8_t kLineErrors = 0x0E;
constexpr std::uint8_t kAllModemLines = 0xFF;

// How long a request may wait for its reply before it is noted.
constexpr std::uint32_t kReplyWaitMs = 3000;

// By our parity code (none, odd, even, mark, space): the wire's value.
constexpr std::uint8_t kParityValues[] = {1, 2, 3, 4, 5};
constexpr char kParityLetters[] = "?NOEMS";

constexpr const char* kKindNames[] = {"speed", "data bits", "parity", "stop bits", "flow control",
                                      "break", "DTR", "RTS"};

}  // namespace

void ComPortControl::request(Kind kind, std::uint8_t code, const std::vector<std::uint8_t>& value,
                             std::uint32_t now)
{
    std::vector<std::uint8_t> payload(value.size() + 1);
    payload[0] = code;
    std::copy(value.begin(), value.end(), payload.begin() + 1);
    send_(payload);
    Pending& p = pending_[kind];
    if (!p.waiting) {
        p.waiting = true;
        p.since = now;
    }
}

void ComPortControl::negotiated(bool agreed, std::uint32_t now)
{
    if (agreed ? agreed_ : refused_)
        return;
    agreed_ = agreed;
    refused_ = !agreed;
    if (agreed)
        send_all(now);
    else
        note_ = "Server refused COM port control";
}

void ComPortControl::send_all(std::uint32_t now)
{
    if (baud_ != 0)
        set_baud(baud_, now);
    if (framing_set_)
        set_framing(bits_, parity_, stop_, now);
    if (flow_ >= 0)
        set_flow(flow_, now);
    set_dtr(dtr_, now);
    request(kRts, kSetControl, {kRtsOn}, now);
    send_({kSetModemStateMask, kAllModemLines});
    send_({kSetLineStateMask, kLineErrors});
}

void ComPortControl::set_baud(std::uint32_t baud, std::uint32_t now)
{
    baud_ = baud;
    if (agreed_)
        request(kBaud, kSetBaud,
                {std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8), std::uint8_t(baud)},
                now);
}

void ComPortControl::set_framing(int bits, int parity, int stop, std::uint32_t now)
{
    bits_ = bits;
    parity_ = parity;
    stop_ = stop;
    framing_set_ = true;
    if (!agreed_)
        return;
    request(kDataSize, kSetDataSize, {std::uint8_t(bits)}, now);
    request(kParity, kSetParity, {kParityValues[parity >= 0 && parity <= 4 ? parity : 0]}, now);
    request(kStopSize, kSetStopSize, {std::uint8_t(stop)}, now);
}

void ComPortControl::set_flow(int flow, std::uint32_t now)
{
    flow_ = flow;
    if (agreed_)
        request(kFlow, kSetControl, {flow == 1 ? kFlowHardware : flow == 2 ? kFlowNone : kFlowXonXoff}, now);
}

void ComPortControl::set_break(bool on, std::uint32_t now)
{
    if (agreed_)
        request(kBreak, kSetControl, {on ? kBreakOn : kBreakOff}, now);
}

void ComPortControl::set_dtr(bool on, std::uint32_t now)
{
    dtr_ = on;
    if (agreed_)
        request(kDtr, kSetControl, {on ? kDtrOn : kDtrOff}, now);
}

void ComPortControl::received(const std::vector<std::uint8_t>& payload)
{
    if (payload.empty() || payload[0] < kServer)
        return;
    const std::uint8_t code = std::uint8_t(payload[0] - kServer);
    const std::uint8_t value = payload.size() > 1 ? payload[1] : 0;
    auto answered = [&](Kind kind) { pending_[kind].waiting = false; };
    switch (code) {
    case kSetBaud:
        if (payload.size() >= 5) {
            reported_baud_ = std::uint32_t(payload[1]) << 24 | std::uint32_t(payload[2]) << 16 |
                             std::uint32_t(payload[3]) << 8 | payload[4];
            answered(kBaud);
        }
        break;
    case kSetDataSize:
        reported_bits_ = value;
        answered(kDataSize);
        break;
    case kSetParity:
        reported_parity_ = value;
        answered(kParity);
        break;
    case kSetStopSize:
        reported_stop_ = value;
        answered(kStopSize);
        break;
    case kSetControl:
        // Matched by the group the value is in: servers are known to answer
        // a break off with the break-on value.
        if (value <= 3)
            answered(kFlow);
        else if (value <= 6)
            answered(kBreak);
        else if (value <= 9)
            answered(kDtr);
        else if (value <= 12)
            answered(kRts);
        break;
    case kNotifyLineState:
        if (value & kLineErrors)
            line_error_ = true;
        break;
    case kNotifyModemState: modem_ = value; break;
    case kSuspend: suspended_ = true; break;
    case kResume: suspended_ = false; break;
    default: break;
    }
}

void ComPortControl::check_replies(std::uint32_t now)
{
    if (!agreed_ && !refused_ && !offer_noted_ && deadline_passed(now, offered_at_ + kReplyWaitMs)) {
        offer_noted_ = true;
        if (note_.empty())
            note_ = "No answer from the server to COM port control";
    }
    for (int k = 0; k < kKinds; ++k) {
        Pending& p = pending_[k];
        if (p.waiting && !p.noted && deadline_passed(now, p.since + kReplyWaitMs)) {
            p.noted = true;
            // The first stays: the one note the line gets.
            if (note_.empty())
                note_ = std::string("No reply from the server to the ") + kKindNames[k] + " change";
        }
    }
}

bool ComPortControl::take_line_error()
{
    const bool error = line_error_;
    line_error_ = false;
    return error;
}

std::string ComPortControl::reported_line() const
{
    if (reported_baud_ == 0)
        return {};
    char text[48];
    const char parity = reported_parity_ >= 1 && reported_parity_ <= 5 ? kParityLetters[reported_parity_] : '?';
    const char* stop = reported_stop_ == 2 ? "2" : reported_stop_ == 3 ? "1.5" : reported_stop_ == 1 ? "1" : "?";
    if (reported_bits_ >= 5 && reported_bits_ <= 8)
        std::snprintf(text, sizeof text, "%lu %d%c%s", static_cast<unsigned long>(reported_baud_), reported_bits_,
                      parity, stop);
    else
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(reported_baud_));
    return text;
}

}  // namespace zem
