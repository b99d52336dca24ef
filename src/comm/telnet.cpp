#include "comm/telnet.h"

#include <algorithm>

namespace zem {

using namespace telnet;

namespace {

// What an option's state becomes, and what is answered (for the remote side
// kDo or kDont, for our own kWill or kWont), on each event.
enum Reply : std::uint8_t { kNone, kAgree, kRefuse, kAgreeIfAccepted };
struct Step {
    Telnet::Q next;
    Reply reply;
};

using Q = Telnet::Q;
// Indexed by the current state.
constexpr Step kReceivedYes[] = {
    {Q::kNo, kAgreeIfAccepted},  // the other side asks: agree or refuse
    {Q::kYes, kNone},            // in effect already: never answered
    {Q::kNo, kNone},             // our kDont/kWont answered the wrong way
    {Q::kYes, kNone},
    {Q::kYes, kNone},
    {Q::kWantNo, kRefuse},
};
constexpr Step kReceivedNo[] = {
    {Q::kNo, kNone},      {Q::kNo, kRefuse}, {Q::kNo, kNone},
    {Q::kWantYes, kAgree}, {Q::kNo, kNone},   {Q::kNo, kNone},
};
constexpr Step kAskYes[] = {
    {Q::kWantYes, kAgree},        {Q::kYes, kNone},     {Q::kWantNoOpposite, kNone},
    {Q::kWantNoOpposite, kNone},  {Q::kWantYes, kNone}, {Q::kWantYes, kNone},
};
constexpr Step kAskNo[] = {
    {Q::kNo, kNone},     {Q::kWantNo, kRefuse},          {Q::kWantNo, kNone},
    {Q::kWantNo, kNone}, {Q::kWantYesOpposite, kNone},   {Q::kWantYesOpposite, kNone},
};

// The options taken when the other side asks.
constexpr std::uint8_t kOursTaken[] = {kBinary, kSga, kTtype, kNaws};
constexpr std::uint8_t kTheirsTaken[] = {kBinary, kSga, kEcho};

// A subnegotiation longer than this is no option ZEM takes; the rest is dropped.
constexpr std::size_t kMaxSubnegotiation = 512;
constexpr std::uint8_t kTtypeIs = 0, kTtypeSend = 1;

void put_escaped(std::vector<std::uint8_t>& wire, std::uint8_t b)
{
    wire.push_back(b);
    if (b == kIac)
        wire.push_back(kIac);
}

}  // namespace

void Telnet::start()
{
    for (std::uint8_t option : {kBinary, kSga}) {
        ask(Side::us, option, true);
        ask(Side::him, option, true);
    }
    if (com_port_)
        ask(Side::us, kComPort, true);
}

bool Telnet::accepts(Side side, std::uint8_t option) const
{
    if (option == kComPort)
        return com_port_;
    if (side == Side::us)
        return std::ranges::find(kOursTaken, option) != std::end(kOursTaken);
    return std::ranges::find(kTheirsTaken, option) != std::end(kTheirsTaken);
}

void Telnet::step(Side side, std::uint8_t option, Q next, std::uint8_t reply)
{
    Q& state = side == Side::us ? us_[option] : him_[option];
    const Q before = state;
    state = next;
    if (reply != 0) {
        wire_.push_back(kIac);
        wire_.push_back(reply);
        wire_.push_back(option);
    }
    changed(side, option, before);
}

void Telnet::ask(Side side, std::uint8_t option, bool on)
{
    const Q state = side == Side::us ? us_[option] : him_[option];
    const Step s = (on ? kAskYes : kAskNo)[state];
    const std::uint8_t agree = side == Side::us ? kWill : kDo;
    const std::uint8_t refuse = side == Side::us ? kWont : kDont;
    step(side, option, s.next, s.reply == kAgree ? agree : s.reply == kRefuse ? refuse : 0);
}

void Telnet::receive(std::uint8_t verb, std::uint8_t option)
{
    // kWill and kWont are about the other side's use of the option, kDo and
    // kDont about ours.
    const Side side = verb == kWill || verb == kWont ? Side::him : Side::us;
    const bool yes = verb == kWill || verb == kDo;
    const Q state = side == Side::us ? us_[option] : him_[option];
    Step s = (yes ? kReceivedYes : kReceivedNo)[state];
    if (s.reply == kAgreeIfAccepted)
        s = accepts(side, option) ? Step{Q::kYes, kAgree} : Step{Q::kNo, kRefuse};
    const std::uint8_t agree = side == Side::us ? kWill : kDo;
    const std::uint8_t refuse = side == Side::us ? kWont : kDont;
    step(side, option, s.next, s.reply == kAgree ? agree : s.reply == kRefuse ? refuse : 0);
}

void Telnet::changed(Side side, std::uint8_t option, Q before)
{
    const Q now = side == Side::us ? us_[option] : him_[option];
    if (now == before)
        return;
    if (option == kNaws && side == Side::us && now == kYes)
        send_window_size();
    if (option == kComPort && on_com_port) {
        const bool agreed = us_[kComPort] == kYes || him_[kComPort] == kYes;
        const bool was_agreed =
            (side == Side::us ? before : us_[kComPort]) == kYes || (side == Side::him ? before : him_[kComPort]) == kYes;
        // Our offer answered no, with nothing agreed the other way.
        const bool refused = side == Side::us && (before == kWantYes || before == kWantYesOpposite) && now == kNo &&
                             him_[kComPort] != kYes;
        if (agreed && !was_agreed)
            on_com_port(true);
        else if (refused || (was_agreed && !agreed))
            on_com_port(false);
    }
}

std::size_t Telnet::decode(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    std::size_t got = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        switch (in_) {
        case In::data:
            if (b == kIac) {
                in_ = In::iac;
                break;
            }
            // Without kBinary from the server, CR NUL is a bare CR.
            if (after_cr_ && b == 0 && him_[kBinary] != kYes) {
                after_cr_ = false;
                break;
            }
            after_cr_ = b == '\r';
            out[got++] = b;
            break;
        case In::iac:
            in_ = In::data;
            if (b == kIac) {
                after_cr_ = false;
                out[got++] = b;
            } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
                verb_ = b;
                in_ = In::verb;
            } else if (b == kSb) {
                in_ = In::sb_option;
            }
            // Other commands (NOP, GA, AYT, DM...) ask nothing of a client.
            break;
        case In::verb:
            in_ = In::data;
            receive(verb_, b);
            break;
        case In::sb_option:
            sb_option_ = b;
            sb_.clear();
            in_ = In::sb_data;
            break;
        case In::sb_data:
            if (b == kIac)
                in_ = In::sb_iac;
            else if (sb_.size() < kMaxSubnegotiation)
                sb_.push_back(b);
            break;
        case In::sb_iac:
            if (b == kIac) {
                if (sb_.size() < kMaxSubnegotiation)
                    sb_.push_back(b);
                in_ = In::sb_data;
            } else {
                // kSe, or anything else that ends it.
                in_ = In::data;
                end_subnegotiation();
            }
            break;
        }
    }
    return got;
}

void Telnet::end_subnegotiation()
{
    if (sb_option_ == kTtype && us_[kTtype] == kYes && !sb_.empty() && sb_[0] == kTtypeSend) {
        // The names in turn, the last one twice to mark the end of the
        // list, then from the first again.
        const std::size_t count = std::max<std::size_t>(screen_.names.size(), 1);
        const std::size_t index = std::min(ttype_next_, count - 1);
        ttype_next_ = (ttype_next_ + 1) % (count + 1);
        std::vector<std::uint8_t> payload{kTtypeIs};
        if (index < screen_.names.size())
            payload.insert(payload.end(), screen_.names[index].begin(), screen_.names[index].end());
        subnegotiate(kTtype, payload);
    } else if (sb_option_ == kComPort && com_port_ && on_com_port_data) {
        on_com_port_data(sb_);
    }
}

void Telnet::encode(const std::uint8_t* in, std::size_t n)
{
    const bool binary = us_[kBinary] == kYes;
    for (std::size_t i = 0; i < n; ++i) {
        put_escaped(wire_, in[i]);
        if (!binary && in[i] == '\r' && (i + 1 == n || in[i + 1] != '\n'))
            wire_.push_back(0);
    }
}

void Telnet::subnegotiate(std::uint8_t option, const std::vector<std::uint8_t>& payload)
{
    wire_.insert(wire_.end(), {kIac, kSb, option});
    for (std::uint8_t b : payload)
        put_escaped(wire_, b);
    wire_.insert(wire_.end(), {kIac, kSe});
}

void Telnet::command(std::uint8_t code)
{
    wire_.insert(wire_.end(), {kIac, code});
}

void Telnet::set_screen(const LineScreen& screen)
{
    if (screen == screen_)
        return;
    const bool size_changed = screen.columns != screen_.columns || screen.rows != screen_.rows;
    if (screen.names != screen_.names)
        ttype_next_ = 0;
    screen_ = screen;
    if (size_changed && us_[kNaws] == kYes)
        send_window_size();
}

void Telnet::send_window_size()
{
    const auto w = std::uint16_t(screen_.columns), h = std::uint16_t(screen_.rows);
    subnegotiate(kNaws, {std::uint8_t(w >> 8), std::uint8_t(w), std::uint8_t(h >> 8), std::uint8_t(h)});
}

}  // namespace zem
