#include "transfer/kermit_packet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "config/settings.h"
#include "shell/ws.h"
#include "transfer/transfer_flags.h"

namespace zem {

KermitSession kermit;

namespace {

constexpr int kYieldMessages = 20;
constexpr int kLongHeader = 6;    // LEN, SEQ, TYPE, LENX1, LENX2, HCHECK
constexpr int kNormalHeader = 3;  // LEN, SEQ, TYPE
constexpr int kLongDefault = 500; // the protocol's long packet size when none is named
constexpr int kMinPacket = 10;
// How long the line may stay quiet after a terminator that came before the
// end of the packet its length promised, before the packet is taken as cut.
constexpr std::uint32_t kQuietAfterEndMs = 200;
// The most bytes in which a damaged copy may differ from the packet put
// together from three.
constexpr int kMaxCopyDamage = 8;

// The CRC of each byte value, four bits at a time as the protocol gives it,
// then of each value followed by one to seven zero bytes: eight bytes are
// taken with one lookup each in place of sixteen steps.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr CrcTables crc_tables()
{
    CrcTables t{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned crc = 0;
        unsigned q = (crc ^ c) & 15;
        crc = (crc >> 4) ^ (q * 0x1081);
        q = (crc ^ (c >> 4)) & 15;
        crc = (crc >> 4) ^ (q * 0x1081);
        t[0][c] = std::uint16_t(crc);
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (unsigned c = 0; c < 256; ++c)
            t[k][c] = std::uint16_t((t[k - 1][c] >> 8) ^ t[0][t[k - 1][c] & 0xFF]);
    return t;
}

constexpr CrcTables kCrc = crc_tables();

std::uint8_t ctl(std::uint8_t c) { return std::uint8_t(c ^ 64); }

// Under parity only the low seven bits of a byte are data.
std::uint8_t data_mask() { return settings.parity != 0 ? 0x7F : 0xFF; }

unsigned byte_sum(const std::uint8_t* bytes, int length)
{
    const std::uint8_t mask = data_mask();
    unsigned s = 0;
    for (int i = 0; i < length; ++i)
        s += bytes[i] & mask;
    return s & 0xFFF;
}

int check_length(int type) { return type == 3 ? 3 : type == 2 ? 2 : 1; }

// Appends the check of the given type over bytes[0..length) at out.
int put_check(int type, const std::uint8_t* bytes, int length, std::uint8_t* out)
{
    switch (type) {
    case 3: {
        const int crc = kermit_check3(bytes, length);
        out[0] = tochar((crc >> 12) & 0x0F);
        out[1] = tochar((crc >> 6) & 0x3F);
        out[2] = tochar(crc & 0x3F);
        return 3;
    }
    case 2: {
        const int s = kermit_check2(bytes, length);
        out[0] = tochar((s >> 6) & 0x3F);
        out[1] = tochar(s & 0x3F);
        return 2;
    }
    default:
        out[0] = tochar(kermit_check1(bytes, length));
        return 1;
    }
}

bool check_matches(int type, const std::uint8_t* bytes, int length, const std::uint8_t* check)
{
    std::uint8_t expected[3];
    const int n = put_check(type, bytes, length, expected);
    return std::memcmp(expected, check, std::size_t(n)) == 0;
}

bool valid_qctl(std::uint8_t c) { return (c >= 0x21 && c <= 0x3E) || (c >= 0x60 && c <= 0x7E); }
bool valid_qbin(std::uint8_t c) { return (c >= 0x21 && c <= 0x3F) || (c >= 0x61 && c <= 0x7E); }
bool valid_rept(std::uint8_t c) { return (c >= 0x21 && c <= 0x3E) || (c >= 0x60 && c <= 0x7E); }

// The 8th-bit prefix both sides agree on, or 0: one names a character and
// the other the same one or 'Y'.
std::uint8_t agreed_qbin(std::uint8_t own, std::uint8_t peer)
{
    if (valid_qbin(own) && (peer == own || peer == 'Y'))
        return own;
    if (valid_qbin(peer) && own == 'Y')
        return peer;
    return 0;
}

// What both sides announced now rules the packets and their data.
void settle_params()
{
    const KermitParams& own = kermit.own;
    const KermitParams& peer = kermit.peer;
    const auto is_qctl = [&](std::uint8_t c) { return c == own.qctl || c == peer.qctl; };

    kermit.rpt_on = valid_rept(own.rept) && own.rept == peer.rept && !is_qctl(own.rept);
    if (kermit.rpt_on)
        kermit.rpt_prefix = own.rept;
    const std::uint8_t qbin = agreed_qbin(own.qbin, peer.qbin);
    kermit.ebq_on = qbin != 0 && !is_qctl(qbin) && !(kermit.rpt_on && qbin == kermit.rpt_prefix);
    if (kermit.ebq_on)
        kermit.ebq_prefix = qbin;

    kermit.check_requested = own.chkt == peer.chkt ? own.chkt : 1;

    // A receiver with only the 6-bit check (a boot loader's) still takes
    // long packets when it says so; they are kept short enough that a
    // damaged one costs little to send again.
    kermit.long_packets_on = own.long_packets && peer.long_packets;
    int send_max = peer.maxl;
    if (kermit.long_packets_on)
        send_max = peer.maxlx > 0 ? peer.maxlx : kLongDefault;
    send_max = std::min(send_max, kermit.check_requested > 1 ? kLongPacketMax : kLongPacketWithSumMax);
    kermit.send_max = send_max < kMinPacket ? 80 : send_max;
    kermit.attributes_on = own.attributes && peer.attributes;
    kermit.window_size = own.windows && peer.windows ? std::clamp(std::min(own.window, peer.window), 1, kMaxWindow) : 1;
}

// The bytes of one incoming packet as they arrive.
enum class Got { bytes, mark, cut, failure };

struct PacketReader {
    std::uint32_t deadline = 0;
    std::uint8_t mask = 0xFF;
    std::uint8_t packet[kPacketBufferSize];
    int at = 0;
    int code = 0;  // what ended the read

    bool skip_to_mark()
    {
        for (;;) {
            const int c = kermit_read_byte(deadline);
            if (c < 0) {
                code = c;
                return false;
            }
            if ((c & 0x7F) == kSoh)
                return true;
        }
    }

    // Reads until the packet holds `count` bytes; a mark on the way starts
    // the packet again.
    Got take(int count)
    {
        while (at < count) {
            // What has been read ahead is taken in one pass.
            if (kermit.input_at < kermit.input_end) {
                const int n = std::min(count - at, kermit.input_end - kermit.input_at);
                const std::uint8_t* from = kermit.input + kermit.input_at;
                for (int i = 0; i < n; ++i) {
                    const std::uint8_t b = from[i] & mask;
                    if ((b & 0x7F) == kSoh) {
                        kermit.input_at += i + 1;
                        return Got::mark;
                    }
                    packet[at++] = b;
                }
                kermit.input_at += n;
                continue;
            }
            // A packet that lost bytes on the way has its terminator too
            // soon, and the peer then waits for our answer: once the line is
            // quiet after a terminator, the rest is not waited for.
            std::uint32_t until = deadline;
            bool after_end = false;
            if (at > 0 && packet[at - 1] == kermit.own.eol) {
                const std::uint32_t quiet = clock_ms() + kQuietAfterEndMs;
                after_end = !deadline_passed(quiet, deadline);
                if (after_end)
                    until = quiet;
            }
            const int c = kermit_read_byte(until);
            if (c == kReadTimedOut && after_end)
                return Got::cut;
            if (c < 0) {
                code = c;
                return Got::failure;
            }
            if ((c & 0x7F) == kSoh)
                return Got::mark;
            packet[at++] = std::uint8_t(c & mask);
        }
        return Got::bytes;
    }

    int failure() const
    {
        return code == kReadAborted ? kAbortPacket : code == kReadLineLost ? kLineLost : kNoPacket;
    }
};

// Checks a whole packet and hands out its data. The peer repeats its
// Send-Init (and may report an error) with the type 1 check whatever was
// agreed for the rest.
int deliver(const std::uint8_t* packet, int header, int body, int& length, int& seq, std::uint8_t* data)
{
    const int type = packet[2];
    int check = kermit.check_used;
    const auto fits = [&](int t) {
        const int n = header + body - check_length(t);
        return n >= header && check_matches(t, packet, n, packet + n);
    };
    if (!fits(check)) {
        if (check == 1 || (type != 'S' && type != 'E') || !fits(1))
            return kDamagedPacket;
        check = 1;
    }
    length = body - check_length(check);
    seq = unchar(packet[1]);
    std::memcpy(data, packet + header, std::size_t(length));
    data[length] = 0;
    return type;
}

// A peer sends a packet that was refused again as it was, so the damage to
// each copy falls elsewhere: with two damaged copies of the same length
// kept, a third is put together with them byte by byte, each byte as two of
// the three have it, and the result is taken when its CRC holds. A peer that
// never shortens a packet it sends again then still gets it through on a
// line that damages most copies. Only the CRC vouches for such a packet; the
// smaller checks let too much through.
int combine(const std::uint8_t* packet, int header, int body, int& length, int& seq, std::uint8_t* data)
{
    const int n = header + body;
    if (kermit.check_used != 3)
        return kDamagedPacket;
    auto& kept = kermit.copies;
    if (kermit.copies_kept == 2 && kept[0].length == n && kept[1].length == n) {
        std::uint8_t voted[kPacketBufferSize];
        const std::uint8_t* a = kept[0].bytes;
        const std::uint8_t* b = kept[1].bytes;
        const std::uint8_t* c = packet;
        // Copies of one packet differ in a few bytes; copies of different
        // packets, or a byte no two copies agree on, are not put together.
        int differ[3] = {0, 0, 0};
        bool agreed = true;
        for (int i = 0; i < n && agreed; ++i) {
            agreed = a[i] == b[i] || a[i] == c[i] || b[i] == c[i];
            const std::uint8_t v = a[i] == b[i] || a[i] == c[i] ? a[i] : b[i];
            voted[i] = v;
            differ[0] += a[i] != v;
            differ[1] += b[i] != v;
            differ[2] += c[i] != v;
        }
        if (agreed && std::max({differ[0], differ[1], differ[2]}) <= kMaxCopyDamage) {
            const int type = deliver(voted, header, body, length, seq, data);
            if (type != kDamagedPacket) {
                kermit.copies_kept = 0;
                return type;
            }
        }
    }
    // The newest two copies are kept.
    if (kermit.copies_kept == 2) {
        kept[0] = kept[1];
        kermit.copies_kept = 1;
    }
    KermitSession::Copy& copy = kept[kermit.copies_kept++];
    copy.length = n;
    std::memcpy(copy.bytes, packet, std::size_t(n));
    return kDamagedPacket;
}

}  // namespace

int kermit_check1(const std::uint8_t* bytes, int length)
{
    const unsigned s = byte_sum(bytes, length);
    return int((s + ((s & 0xC0) >> 6)) & 0x3F);
}

int kermit_check2(const std::uint8_t* bytes, int length)
{
    return int(byte_sum(bytes, length));
}

int kermit_check3(const std::uint8_t* bytes, int length)
{
    const std::uint8_t mask = data_mask();
    unsigned crc = 0;
    int i = 0;
    if (mask == 0xFF)
        for (; i + 8 <= length; i += 8) {
            const std::uint8_t* b = bytes + i;
            crc = kCrc[7][(crc ^ b[0]) & 0xFF] ^ kCrc[6][((crc >> 8) ^ b[1]) & 0xFF] ^ kCrc[5][b[2]] ^
                  kCrc[4][b[3]] ^ kCrc[3][b[4]] ^ kCrc[2][b[5]] ^ kCrc[1][b[6]] ^ kCrc[0][b[7]];
        }
    for (; i < length; ++i)
        crc = (crc >> 8) ^ kCrc[0][(crc ^ (bytes[i] & mask)) & 0xFF];
    return int(crc);
}

void kermit_send_packet(char type, int seq, int length, const std::uint8_t* data)
{
    // A line that went away has been reported; the packet has nowhere to go.
    if (com.open_port == 0)
        return;
    std::uint8_t out[kMaxPadding + kPacketBufferSize + 8];
    int at = 0;
    // Padding goes with the packet, unless it is NUL, which a string cannot
    // carry.
    for (int i = 0; i < kermit.pad_count; ++i) {
        if (kermit.pad_char == 0)
            com_put_char(0);
        else
            out[at++] = kermit.pad_char;
    }
    const int n = length + check_length(kermit.check_used);
    const int mark = at;
    out[at++] = kSoh;
    if (n + 2 <= kNormalPacketMax) {
        out[at++] = tochar(n + 2);
        out[at++] = tochar(seq);
        out[at++] = std::uint8_t(type);
    } else {
        out[at++] = tochar(0);
        out[at++] = tochar(seq);
        out[at++] = std::uint8_t(type);
        out[at++] = tochar(n / 95);
        out[at++] = tochar(n % 95);
        out[at] = tochar(kermit_check1(out + mark + 1, 5));
        ++at;
    }
    if (length > 0)
        std::memcpy(out + at, data, std::size_t(length));
    at += length;
    at += put_check(kermit.check_used, out + mark + 1, at - mark - 1, out + at);
    out[at++] = kermit.packet_eol;
    out[at] = 0;
    // Packet data is printable and the terminator a control character other
    // than NUL, so the packet goes out as one string, in one write.
    const std::uint32_t start = clock_ms();
    com_put_string(reinterpret_cast<const char*>(out));
    // A packet that waited the whole transmit time for room found a line
    // nobody reads.
    if (!deadline_passed(clock_ms(), start + kTransmitWaitMs)) {
        kermit.stalled = false;
    } else if (!kermit.stalled) {
        kermit.stalled = true;
        kermit.stalled_at = start;
    }
    kermit.send_ms = kermit_transmit_ms(mark == 0 ? at + kermit.pad_count : at);
}

void kermit_yield()
{
    pump_messages_up_to(kYieldMessages);
}

// Ten bits a byte.
std::uint32_t kermit_transmit_ms(int count)
{
    return settings.baud > 0 ? std::uint32_t(std::uint64_t(count) * 10000u / settings.baud) : 0;
}

bool kermit_peer_silent()
{
    const std::uint32_t now = clock_ms();
    return deadline_passed(now, kermit.heard_at + kSilentPeerMs) ||
           (kermit.stalled && deadline_passed(now, kermit.stalled_at + kSilentPeerMs));
}

int kermit_read_byte(std::uint32_t deadline)
{
    // A line that keeps bringing bytes that make no packet holds no wait
    // past its deadline.
    if (deadline_passed(clock_ms(), deadline))
        return kReadTimedOut;
    if (kermit.input_at < kermit.input_end)
        return kermit.input[kermit.input_at++];
    const int got = com_read_wait(kermit.input, kInputBufferSize, deadline, transfer.transfer_abort, kYieldMessages);
    switch (got) {
    case kComTimedOut: return kReadTimedOut;
    case kComStopped: return kReadAborted;
    case kComLineLost: return kReadLineLost;
    default:
        kermit.input_at = 1;
        kermit.input_end = got;
        return kermit.input[0];
    }
}

void kermit_drain_input()
{
    kermit.input_at = kermit.input_end = 0;
    while (com.open_port != 0 && com_read(kermit.input, kInputBufferSize) > 0) {
    }
}

namespace {

int read_packet(PacketReader& r, int& length, int& seq, std::uint8_t* data)
{
    if (!r.skip_to_mark())
        return r.failure();
    // Incoming packets are framed by their length: the peer may end its own
    // packets with another terminator than the one it asked of us. Every
    // mark seen on the way starts the packet again, so a packet cut short by
    // the line loses only itself.
    for (;;) {
        r.at = 0;
        if (Got got = r.take(kNormalHeader); got != Got::bytes) {
            if (got == Got::mark)
                continue;
            return got == Got::cut ? kDamagedPacket : r.failure();
        }
        const std::uint8_t* p = r.packet;
        const int len = unchar(p[0]);
        if (len < 0 || len > kNormalPacketMax + 1 || unchar(p[1]) < 0 || unchar(p[1]) >= kSeqModulus)
            return kDamagedPacket;
        int header = kNormalHeader;
        int body = len - 2;
        if (len == 0) {
            if (Got got = r.take(kLongHeader); got != Got::bytes) {
                if (got == Got::mark)
                    continue;
                return got == Got::cut ? kDamagedPacket : r.failure();
            }
            if (kermit_check1(p, 5) != unchar(p[5]) || unchar(p[3]) < 0 || unchar(p[4]) < 0 || unchar(p[4]) >= 95)
                return kDamagedPacket;
            header = kLongHeader;
            body = unchar(p[3]) * 95 + unchar(p[4]);
        }
        if (body < 1 || body > kPacketBufferSize - header)
            return kDamagedPacket;
        r.deadline += kermit_transmit_ms(body);
        if (Got got = r.take(header + body); got != Got::bytes) {
            if (got == Got::mark)
                continue;
            return got == Got::cut ? kDamagedPacket : r.failure();
        }
        const int type = deliver(r.packet, header, body, length, seq, data);
        if (type != kDamagedPacket) {
            kermit.copies_kept = 0;
            return type;
        }
        return combine(r.packet, header, body, length, seq, data);
    }
}

}  // namespace

int kermit_receive_packet(int& length, int& seq, std::uint8_t* data)
{
    PacketReader r;
    const std::uint32_t wait = kermit.wait_ms > 0 ? kermit.wait_ms : std::uint32_t(kermit.timeout_secs) * 1000u;
    const std::uint32_t now = clock_ms();
    r.deadline = now + wait + kermit.send_ms;
    // No wait outlasts the silence that ends the transfer.
    const std::uint32_t gone = kermit.heard_at + kSilentPeerMs;
    if (deadline_passed(r.deadline, gone))
        r.deadline = deadline_passed(now, gone) ? now : gone;
    r.mask = data_mask();
    kermit.send_ms = 0;
    const int type = read_packet(r, length, seq, data);
    if (type != kNoPacket && type != kAbortPacket && type != kLineLost)
        kermit.heard_at = clock_ms();
    return type;
}

int kermit_init_params(std::uint8_t* buffer)
{
    KermitParams& own = kermit.own;
    const KermitParams& peer = kermit.peer;
    const bool answer = kermit.peer_read;
    const bool want_8th_bit = settings.parity != 0 || kermit.ebq_on;
    own = {};
    own.maxl = kNormalPacketMax;
    own.time = kDefaultTimeoutSecs;
    own.qctl = kermit.ctl_prefix;
    if (answer) {
        if (valid_qbin(peer.qbin))
            own.qbin = 'Y';
        else
            own.qbin = peer.qbin == 'Y' && want_8th_bit ? kermit.ebq_prefix : 'N';
        own.chkt = peer.chkt;
        own.rept = valid_rept(peer.rept) ? peer.rept : kermit.rpt_prefix;
        own.long_packets = peer.chkt > 1;
        // As a receiver we take the window the peer offers: it sends ahead,
        // and we keep what comes early until the packet awaited is in.
        own.windows = peer.windows && peer.window > 1;
        own.window = own.windows ? std::min(peer.window, kMaxWindow) : 0;
        own.attributes = peer.attributes;
    } else {
        own.qbin = want_8th_bit ? kermit.ebq_prefix : 'Y';
        own.chkt = kermit.check_requested;
        own.rept = kermit.rpt_prefix;
        own.long_packets = true;
        own.windows = true;
        own.window = kMaxWindow;
        own.attributes = true;
    }
    own.maxlx = kermit.receive_max_long;

    int at = 0;
    buffer[at++] = tochar(own.maxl);
    buffer[at++] = tochar(own.time);
    buffer[at++] = tochar(own.npad);
    buffer[at++] = ctl(own.padc);
    buffer[at++] = tochar(own.eol);
    buffer[at++] = own.qctl;
    buffer[at++] = own.qbin;
    buffer[at++] = std::uint8_t('0' + own.chkt);
    buffer[at++] = own.rept;
    // CAPAS: long packets, sliding windows, attributes, nothing else.
    buffer[at++] = tochar((own.long_packets ? 2 : 0) | (own.windows ? 4 : 0) | (own.attributes ? 8 : 0));
    buffer[at++] = tochar(own.window);
    buffer[at++] = tochar(own.maxlx / 95);
    buffer[at++] = tochar(own.maxlx % 95);
    buffer[at] = 0;
    kermit.own_sent = true;
    if (answer)
        settle_params();
    return at;
}

void kermit_accept_params(const std::uint8_t* data, int length)
{
    KermitParams p;
    const auto field = [&](int i) { return i < length ? unchar(data[i]) : -1; };
    if (int maxl = field(0); maxl >= kMinPacket && maxl <= kNormalPacketMax)
        p.maxl = maxl;
    if (int time = field(1); time > 0)
        p.time = time;
    if (int npad = field(2); npad > 0)
        p.npad = std::min(npad, kMaxPadding);
    if (length > 3)
        p.padc = ctl(data[3]);
    // A terminator must be a control character, and not the mark.
    if (int eol = field(4); eol > 0 && eol < 32 && eol != kSoh)
        p.eol = std::uint8_t(eol);
    if (length > 5 && valid_qctl(data[5]))
        p.qctl = data[5];
    if (length > 6)
        p.qbin = data[6];
    if (length > 7 && data[7] >= '1' && data[7] <= '3')
        p.chkt = data[7] - '0';
    if (length > 8)
        p.rept = data[8];
    if (length > 9) {
        p.long_packets = (field(9) & 2) != 0;
        p.windows = (field(9) & 4) != 0;
        p.attributes = (field(9) & 8) != 0;
        int last = 9;
        while (last + 1 < length && field(last) > 0 && (field(last) & 1))
            ++last;
        if (last + 1 < length && field(last + 1) > 0)
            p.window = field(last + 1);
        if (last + 3 < length && field(last + 2) >= 0 && field(last + 3) >= 0 && field(last + 3) < 95)
            p.maxlx = field(last + 2) * 95 + field(last + 3);
    }
    kermit.peer = p;
    kermit.peer_read = true;

    kermit.timeout_secs = p.time;
    kermit.pad_count = p.npad;
    kermit.pad_char = p.padc;
    kermit.packet_eol = p.eol;
    kermit.peer_ctl_prefix = p.qctl;
    if (kermit.own_sent)
        settle_params();
}

}  // namespace zem
