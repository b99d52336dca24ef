/*
 * Plays the far end of the mem: line. What the terminal writes is cut into packets by take_output,
 * recorded, and handed to the replaceable answer handler, whose replies go back through send and
 * push into the terminal's input, at once or after a delay kept by the shared clock. The member
 * check governs both directions, so a handler has to change it at the moment the session's check
 * changes.
 */
#include "kermit_peer.h"

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"

namespace zem::test {
namespace {

char tochar_ref(int x) { return char(x + 32); }
int unchar_ref(char c) { return static_cast<unsigned char>(c) - 32; }

int check_length(int check) { return check < 1 ? 1 : check; }

// The covered bytes run from the length character to the end of the data, without the mark. Type 3
// splits the CRC's 16 bits into 4, 6 and 6: 0x1234 gives 1, 8 and 52, sent as !, ( and T. Type 2
// sends the low 12 bits of the plain sum.
std::string check_bytes(const std::string& covered, int check)
{
    unsigned s = 0;
    for (char c : covered)
        s += static_cast<unsigned char>(c);
    switch (check) {
    case 3: {
        const int crc = reference_crc(covered);
        return {tochar_ref((crc >> 12) & 0x0F), tochar_ref((crc >> 6) & 0x3F), tochar_ref(crc & 0x3F)};
    }
    case 2: return {tochar_ref(int((s >> 6) & 0x3F)), tochar_ref(int(s & 0x3F))};
    default: return {tochar_ref(reference_check1(covered))};
    }
}

}  // namespace

// Folds the sum's bits 6 and 7 back into the low six, so they still count: 197 has both set, 197 +
// 3 = 200, and the low six bits leave 8.
int reference_check1(const std::string& bytes)
{
    unsigned s = 0;
    for (char c : bytes)
        s += static_cast<unsigned char>(c);
    return int((s + ((s & 0xC0) >> 6)) & 0x3F);
}

// CRC-16/KERMIT, a bit at a time.
int reference_crc(const std::string& bytes)
{
    unsigned crc = 0;
    for (char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return int(crc);
}

std::string wire_packet(char type, int seq, const std::string& data, int check)
{
    const int n = int(data.size()) + check_length(check);
    std::string covered;
    // The length character counts sequence, type, data and check, and 94 is the most it can say.
    // Beyond that it is sent as 0 and two base-95 digits follow: 500 data bytes with a CRC make
    // 503, sent as 5 and 28. The long header gets a type 1 check of its own, which the packet's
    // check then covers too.
    if (n + 2 <= 94) {
        covered = {tochar_ref(n + 2), tochar_ref(seq), type};
    } else {
        covered = {tochar_ref(0), tochar_ref(seq), type, tochar_ref(n / 95), tochar_ref(n % 95)};
        covered += tochar_ref(reference_check1(covered));
    }
    covered += data;
    return "\x01" + covered + check_bytes(covered, check) + "\r";
}

KermitPeer::KermitPeer()
{
    // The handler holds this object's address, so a peer must stay where it was constructed.
    answer = [this](const WirePacket& p) { acknowledge(p); };
    // It hears what the terminal sends from now on.
    read_at_ = mem_line.from_terminal.size();
    mem_line.peer = this;
    com.device_specs[0] = "mem:";
    com_open(kNoWindow);
}

KermitPeer::~KermitPeer()
{
    // A test may have put another peer on the line meanwhile; that one is left in place.
    if (mem_line.peer == this)
        mem_line.peer = nullptr;
    if (!on_the_way_.empty())
        clock_state.wake_set = false;
}

void KermitPeer::push(const std::string& bytes)
{
    // The arrival time is fixed here from the present delay. catch_up looks only at the front of
    // the queue, so arrival times must not run backwards.
    if (delay_ms > 0) {
        on_the_way_.push_back({clock_ms() + delay_ms, bytes});
        catch_up();
        return;
    }
    mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end());
}

void KermitPeer::catch_up()
{
    while (!on_the_way_.empty() && deadline_passed(clock_ms(), on_the_way_.front().due)) {
        // This refers into the queue's front element, so the bytes must be copied before the pop.
        const std::string& bytes = on_the_way_.front().bytes;
        mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end());
        on_the_way_.pop_front();
    }
    // No wait of the terminal's sleeps past the next arrival.
    clock_state.wake_set = !on_the_way_.empty();
    if (clock_state.wake_set)
        clock_state.wake_at = on_the_way_.front().due;
}

void KermitPeer::send(char type, int seq, const std::string& data, int check)
{
    push(wire_packet(type, seq, data, check < 0 ? this->check : check));
}

void KermitPeer::play(std::vector<std::string> script, int script_check)
{
    check = script_check;
    script_ = std::move(script);
    next_ = 0;
    answer = [this](const WirePacket& p) {
        // Only an acknowledgement moves the script on; another packet, such as a refusal, brings
        // the current one again. After the last acknowledgement next_ equals the size and the peer
        // stays quiet.
        if (p.type == 'Y' && next_ < script_.size())
            ++next_;
        if (next_ < script_.size())
            push(script_[next_]);
    };
    if (!script_.empty())
        push(script_[0]);
}

// Errors, acknowledgements and refusals get no reply, or two sides could answer each other without
// end.
void KermitPeer::acknowledge(const WirePacket& p)
{
    if (p.type == 'S') {
        // Goes out with type 1 explicitly, since check may still hold an earlier session's type.
        // Position 7 names the check, and both strings must reach that far to agree on one.
        send('Y', p.seq, params, 1);
        // Both sides named their check: the same one is used, else type 1.
        check = p.data.size() > 7 && params.size() > 7 && p.data[7] == params[7] ? params[7] - '0' : 1;
    } else if (p.type != 'E' && p.type != 'Y' && p.type != 'N')
        send('Y', p.seq);
}

// Splits what the terminal wrote into packets: a mark, the fields the
// length gives, the terminator. A Send-Init and its answer carry the type 1
// check whatever was agreed.
void KermitPeer::take_output()
{
    const std::string& out = mem_line.from_terminal;
    for (;;) {
        const auto mark = out.find('\x01', read_at_);
        // An incomplete packet leaves read_at_ alone, so the next call finds the same mark again
        // with more bytes behind it.
        if (mark == std::string::npos || mark + 4 > out.size())
            return;
        const int len = unchar_ref(out[mark + 1]);
        const char type = out[mark + 3];
        // An acknowledgement whose data begins with ~, our announced length of 94, is taken for
        // the answer to a Send-Init.
        const bool init = type == 'S' || (type == 'Y' && out.find('~', mark) == mark + 4);
        const int check = init ? 1 : check_length(this->check);
        std::size_t header = 4;
        int body = len - 2;
        // A normal header is mark, length, sequence and type; a long one adds two length digits
        // and the header check, 7 bytes in all. The body is data plus check.
        if (len == 0) {
            header = 7;
            body = unchar_ref(out[mark + 4]) * 95 + unchar_ref(out[mark + 5]);
        }
        if (mark + header + std::size_t(body) + 1 > out.size())
            return;
        WirePacket p;
        p.type = type;
        p.seq = unchar_ref(out[mark + 2]);
        p.data = out.substr(mark + header, std::size_t(body - check));
        const std::string covered = out.substr(mark + 1, header - 1 + p.data.size());
        // A wrong check is only counted; the packet is still recorded and answered.
        if (out.substr(mark + header + p.data.size(), std::size_t(check)) != check_bytes(covered, check))
            ++bad_checks;
        // Moves past the packet and its terminator before the handler runs, so anything that sets
        // off starts at the next packet.
        read_at_ = mark + header + std::size_t(body) + 1;
        received.push_back(p);
        // An empty handler makes a silent peer that still records. The handler gets a reference
        // into received, so it must not clear that list while using the packet.
        if (answer)
            answer(received.back());
    }
}

}  // namespace zem::test
