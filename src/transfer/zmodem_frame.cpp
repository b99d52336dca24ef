#include "transfer/zmodem_frame.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "comm/com_port.h"
#include "config/settings.h"
#include "transfer/crc.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"

namespace zem {

namespace {

constexpr int kYieldMessages = 20;
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kCancelBudget = 5;
constexpr int kCancelBytes = 10;
constexpr std::uint32_t kGarbageMinMs = 1000;
// What follows the data of a subpacket: ZDLE, the end, four check bytes
// escaped, XON.
constexpr int kFrameEndRoom = 16;
constexpr std::uint32_t kSettleQuietMs = 500;
constexpr std::uint32_t kSettleMostMs = 3000;
constexpr int kLowestSpeed = 300;

// Indexed from ZM_CARRIER_LOST up; anything past ZSTDERR is the last entry.
constexpr const char* kFrameNames[] = {
    "Carrier Lost", "TIMEOUT",  "ERROR",    "ZRQINIT", "ZRINIT",     "ZSINIT",  "ZACK", "ZFILE",
    "ZSKIP",        "ZNAK",     "ZABORT",   "ZFIN",    "ZRPOS",      "ZDATA",   "ZEOF", "ZFERR",
    "ZCRC",         "ZCHALLENGE", "ZCOMPL", "ZCAN",    "ZFREECNT",   "ZCOMMAND", "ZSTDERR", "xxxxx",
};

// What one step of the header search makes of its bytes besides a result.
constexpr int kSearchOn = 0x1000;  // look for the next header start
constexpr int kGarbage = 0x1001;   // a byte that starts no header

inline void put(ZmSession& zs, std::uint8_t b)
{
    if (zs.output_end == kZmOutputSize)
        zm_flush(zs);
    zs.output[zs.output_end++] = b;
}

inline bool flow_char(int c)
{
    return (c & 0x7F) == kXon || (c & 0x7F) == kXoff;
}

// What a control byte needs: 0x10, 0x11, 0x13, 0x18 and their 0x80 forms
// always go escaped, CR only after '@' (which would make "@ CR" for a
// telnet or modem on the way) or when escaping all, the others only then.
enum class Escape : std::uint8_t { always, cr, when_all };

constexpr std::array<Escape, 32> make_escape_table()
{
    std::array<Escape, 32> table{};
    for (Escape& e : table)
        e = Escape::when_all;
    table[0x10] = table[0x11] = table[0x13] = table[0x18] = Escape::always;
    table[0x0D] = Escape::cr;
    return table;
}

// Indexed by the byte's low five bits and whether bit 7 is set: the 0x80
// forms differ only in that 0x98 is not always escaped.
constexpr std::array<Escape, 32> kEscapeLow = make_escape_table();
constexpr std::array<Escape, 32> kEscapeHigh = [] {
    std::array<Escape, 32> table = make_escape_table();
    table[0x18] = Escape::when_all;
    return table;
}();

// Writes the byte, escaped as it needs, and notes it as the last one sent.
inline std::uint8_t* escape_into(std::uint8_t* out, std::uint8_t c, std::uint8_t& last, bool escape_all)
{
    if (c & 0x60) {
        *out++ = c;
        last = c;
        return out;
    }
    const Escape e = (c & 0x80 ? kEscapeHigh : kEscapeLow)[c & 0x1F];
    if (e == Escape::always || escape_all || (e == Escape::cr && (last & 0x7F) == 0x40)) {
        *out++ = ZDLE;
        c ^= 0x40;
    }
    *out++ = c;
    last = c;
    return out;
}

// Waits for the line: takes what is waiting as soon as anything is, so an
// answer is seen the moment it comes.
int refill(ZmSession& zs, int tenths)
{
    zm_flush(zs);
    if (tenths < 1)
        tenths = 1;
    std::uint32_t deadline = clock_ms() + std::uint32_t(tenths) * 100u;
    // Once the peer has shown itself, the wait ends where its silence
    // would pass the limit, whatever the retries still to come.
    const std::uint32_t silence_end = zs.heard_at + kPeerSilenceMs;
    const bool to_silence = zs.zmodem_seen && std::int32_t(silence_end - deadline) < 0;
    if (to_silence)
        deadline = silence_end;
    const int got = com_read_wait(zs.input, zs.read_fill, deadline, transfer.transfer_abort, kYieldMessages);
    switch (got) {
    case kComTimedOut:
        if (to_silence && zm_peer_gone(zs, zs.heard_at))
            return ZM_CARRIER_LOST;
        return ZM_TIMEOUT;
    case kComStopped: return kCan;
    case kComLineLost: return ZM_CARRIER_LOST;
    default:
        zs.heard_at = clock_ms();
        zs.input_at = 1;
        zs.input_end = got;
        return zs.input[0];
    }
}

// A CAN met while looking for a header: five in a row are a cancel; CAN and
// ZCRCW end the search as an error.
int after_cancel(ZmSession& zs, int& cancels)
{
    if (--cancels <= 0)
        return ZCAN;
    const int c = zreadbyte(zs, 1);
    if (c == ZM_TIMEOUT)
        return kSearchOn;
    if (c == ZM_CARRIER_LOST)
        return c;
    if (c == kCan)
        return --cancels <= 0 ? ZCAN : kSearchOn;
    if (c == ZCRCW)
        return ZM_ERROR;
    return kGarbage;
}

// The type, the four bytes and the check of a header, each byte through
// the frame's own reader: ZDLE-escaped binary with CRC-16 or CRC-32, or hex
// with CRC-16.
int read_header_fields(ZmSession& zs, std::uint8_t* header, int frame)
{
    const bool crc32 = frame == ZBIN32;
    std::uint32_t crc = crc32 ? 0xFFFFFFFFu : 0;
    const int length = 5 + (crc32 ? 4 : 2);
    for (int i = 0; i < length; ++i) {
        const int c = frame == ZHEX ? zgethex(zs) : zdlread(zs);
        if (c & ~0xFF)
            return c;
        if (i == 0)
            zs.rx_type = c;
        else if (i < 5)
            header[i - 1] = std::uint8_t(c);
        crc = crc32 ? crc32_update(crc, std::uint8_t(c)) : crc16_update(std::uint16_t(crc), std::uint8_t(c));
    }
    if (crc != (crc32 ? kCrc32Residue : 0u)) {
        if (zs.high_pad && frame != ZHEX)
            zmessage(zs, "8 bit transparent path required");
        zmessage(zs, "Bad CRC");
        return ZM_ERROR;
    }
    // The CR LF that ends a hex header.
    if (frame == ZHEX && zreadbyte(zs, 1) == '\r')
        zreadbyte(zs, 1);
    zs.zmodem_seen = true;
    return zs.rx_type;
}

// After a ZPAD: more ZPADs, then ZDLE and the kind of header.
int after_pad(ZmSession& zs, int pad, int& cancels, std::uint8_t* header)
{
    zs.high_pad = pad == (ZPAD | 0x80);
    cancels = kCancelBudget;
    int c;
    while ((c = zread7(zs)) == ZPAD) {
    }
    if (c == ZM_TIMEOUT || c == ZM_CARRIER_LOST)
        return c;
    if (c != kCan)
        return kGarbage;
    switch (c = zread7(zs)) {
    case kCan: return after_cancel(zs, cancels);
    case ZBIN:
    case ZHEX:
    case ZBIN32: zs.rx_frame = c; return read_header_fields(zs, header, c);
    case ZM_TIMEOUT:
    case ZM_CARRIER_LOST: return c;
    default: return kGarbage;
    }
}

int header_result(ZmSession& zs, int result, const std::uint8_t* header)
{
    zs.rx_pos = zgetpos(header);
    if (result == GOTCAN)
        result = ZCAN;
    if (result == ZNAK || result == ZCAN || result == ZM_ERROR || result == ZM_TIMEOUT)
        zmessage(zs, "Got %s", frame_name(result));
    return result;
}

template <typename Crc, typename Update>
int read_subpacket(ZmSession& zs, std::uint8_t* buffer, int max, Crc crc, Update update, Crc residue)
{
    zs.rx_count = 0;
    int n = 0;
    for (;;) {
        // What has been read, as long as it is plain bytes and ZDLE
        // escapes of data bytes, straight from the input; anything else
        // goes through zdlread.
        const std::uint8_t* p = zs.input + zs.input_at;
        const std::uint8_t* const read_end = zs.input + zs.input_end;
        while (p < read_end && n < max) {
            std::uint8_t b = *p;
            if (b & 0x60) {
                ++p;
            } else if (b == ZDLE && p + 1 < read_end && (p[1] & 0x60) == 0x40) {
                b = p[1] ^ 0x40;
                p += 2;
            } else {
                break;
            }
            buffer[n++] = b;
            crc = update(crc, b);
        }
        zs.input_at = int(p - zs.input);
        int c = zdlread(zs);
        if (!(c & ~0xFF)) {
            if (n >= max) {
                zmessage(zs, "Data subpacket too long");
                return ZM_ERROR;
            }
            buffer[n++] = std::uint8_t(c);
            crc = update(crc, std::uint8_t(c));
            continue;
        }
        // A frame end: the check bytes follow; anything else met among them
        // is taken as it stands.
        while (c >= GOTCRCE && c <= GOTCRCW) {
            const int end = c;
            crc = update(crc, std::uint8_t(c));
            int k = 0;
            for (; k < int(sizeof(Crc)); ++k) {
                if ((c = zdlread(zs)) & ~0xFF)
                    break;
                crc = update(crc, std::uint8_t(c));
            }
            if (k < int(sizeof(Crc)))
                continue;
            if (crc != residue) {
                zmessage(zs, "Bad CRC");
                return ZM_ERROR;
            }
            zs.rx_count = n;
            return end;
        }
        switch (c) {
        case GOTCAN: zmessage(zs, "Sender Canceled"); return ZCAN;
        case ZM_TIMEOUT: zmessage(zs, "TIMEOUT"); return ZM_TIMEOUT;
        case ZM_CARRIER_LOST: return c;
        default: zmessage(zs, "Bad data subpacket"); return c;
        }
    }
}

}  // namespace

void zm_yield()
{
    pump_messages_up_to(kYieldMessages);
}

void zm_flush(ZmSession& zs)
{
    if (zs.bytes_sent == 0 && zs.output_end > 0)
        zs.first_sent_at = clock_ms();
    for (int at = 0; at < zs.output_end && com.open_port != 0; at += kZmWriteChunk)
        com_write(zs.output + at, std::min(kZmWriteChunk, zs.output_end - at));
    zs.bytes_sent += std::uint64_t(zs.output_end);
    zs.output_end = 0;
}

int zreadbyte(ZmSession& zs, int tenths)
{
    if (transfer.transfer_abort)
        return kCan;
    if (zs.input_at < zs.input_end)
        return zs.input[zs.input_at++];
    return refill(zs, tenths);
}

bool zm_input_waiting(ZmSession& zs)
{
    return zs.input_at < zs.input_end || com_rx_count() != 0;
}

void zm_drain_input(ZmSession& zs)
{
    zs.input_at = zs.input_end = 0;
    com_drain_input();
}

void zsendline(ZmSession& zs, std::uint8_t b)
{
    put(zs, b);
}

void zsendesc(ZmSession& zs, std::uint8_t c)
{
    if (zs.output_end + 2 > kZmOutputSize)
        zm_flush(zs);
    zs.output_end = int(escape_into(zs.output + zs.output_end, c, zs.last_sent, zs.escape_all) - zs.output);
}

void zputhex(ZmSession& zs, std::uint8_t b)
{
    put(zs, std::uint8_t(kHexDigits[b >> 4]));
    put(zs, std::uint8_t(kHexDigits[b & 0x0F]));
}

void zshhdr(ZmSession& zs, int type, const std::uint8_t header[4])
{
    put(zs, ZPAD);
    put(zs, ZPAD);
    put(zs, ZDLE);
    put(zs, ZHEX);
    zs.crc32_now = false;
    zputhex(zs, std::uint8_t(type));
    std::uint16_t crc = crc16_update(0, std::uint8_t(type));
    for (int i = 0; i < 4; ++i) {
        zputhex(zs, header[i]);
        crc = crc16_update(crc, header[i]);
    }
    zputhex(zs, std::uint8_t(crc >> 8));
    zputhex(zs, std::uint8_t(crc));
    put(zs, '\r');
    put(zs, '\n');
    if (type != ZFIN && type != ZACK)
        put(zs, kXon);
}

void zsbhdr(ZmSession& zs, int type, const std::uint8_t header[4])
{
    if (type == ZDATA)
        for (int i = 0; i < zs.nul_count; ++i)
            put(zs, 0);
    put(zs, ZPAD);
    put(zs, ZDLE);
    zs.crc32_now = zs.use_crc32;
    if (zs.crc32_now) {
        put(zs, ZBIN32);
        zsendesc(zs, std::uint8_t(type));
        std::uint32_t crc = crc32_update(0xFFFFFFFFu, std::uint8_t(type));
        for (int i = 0; i < 4; ++i) {
            zsendesc(zs, header[i]);
            crc = crc32_update(crc, header[i]);
        }
        crc = ~crc;
        for (int i = 0; i < 4; ++i, crc >>= 8)
            zsendesc(zs, std::uint8_t(crc));
    } else {
        put(zs, ZBIN);
        zsendesc(zs, std::uint8_t(type));
        std::uint16_t crc = crc16_update(0, std::uint8_t(type));
        for (int i = 0; i < 4; ++i) {
            zsendesc(zs, header[i]);
            crc = crc16_update(crc, header[i]);
        }
        zsendesc(zs, std::uint8_t(crc >> 8));
        zsendesc(zs, std::uint8_t(crc));
    }
}

void zsdata(ZmSession& zs, const std::uint8_t* buffer, int length, std::uint8_t frame_end)
{
    // Room for every byte escaped, so the data goes straight into the buffer.
    if (zs.output_end + 2 * length > kZmOutputSize - kFrameEndRoom)
        zm_flush(zs);
    std::uint8_t* out = zs.output + zs.output_end;
    std::uint8_t last = zs.last_sent;
    const std::uint8_t* const end = buffer + std::min(length, (kZmOutputSize - kFrameEndRoom) / 2);
    const std::uint8_t* p = buffer;
    if (zs.crc32_now) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (; p < end; ++p) {
            crc = crc32_update(crc, *p);
            out = escape_into(out, *p, last, zs.escape_all);
        }
        zs.output_end = int(out - zs.output);
        zs.last_sent = last;
        // A subpacket longer than the buffer (none of ours) goes the slow way.
        for (; p < buffer + length; ++p) {
            crc = crc32_update(crc, *p);
            zsendesc(zs, *p);
        }
        put(zs, ZDLE);
        put(zs, frame_end);
        crc = ~crc32_update(crc, frame_end);
        for (int i = 0; i < 4; ++i, crc >>= 8)
            zsendesc(zs, std::uint8_t(crc));
    } else {
        std::uint16_t crc = 0;
        for (; p < end; ++p) {
            crc = crc16_update(crc, *p);
            out = escape_into(out, *p, last, zs.escape_all);
        }
        zs.output_end = int(out - zs.output);
        zs.last_sent = last;
        for (; p < buffer + length; ++p) {
            crc = crc16_update(crc, *p);
            zsendesc(zs, *p);
        }
        put(zs, ZDLE);
        put(zs, frame_end);
        crc = crc16_update(crc, frame_end);
        zsendesc(zs, std::uint8_t(crc >> 8));
        zsendesc(zs, std::uint8_t(crc));
    }
    if (frame_end == ZCRCW)
        put(zs, kXon);
    // Once per subpacket: the window stays alive without a call per byte.
    zm_yield();
}

int zdlread(ZmSession& zs)
{
    int c;
    for (;;) {
        c = zreadbyte(zs, zs.rx_timeout);
        if (c & 0x60)
            return c;
        if (c == ZDLE)
            break;
        if (flow_char(c) || zs.escape_all)
            continue;
        return c;
    }
    for (;;) {
        if ((c = zreadbyte(zs, zs.rx_timeout)) < 0)
            return c;
        for (int more = 0; c == kCan && more < 3; ++more)
            if ((c = zreadbyte(zs, zs.rx_timeout)) < 0)
                return c;
        switch (c) {
        case kCan: return GOTCAN;
        case ZCRCE:
        case ZCRCG:
        case ZCRCQ:
        case ZCRCW: return c | GOTOR;
        case ZRUB0: return 0x7F;
        case ZRUB1: return 0xFF;
        default: break;
        }
        if (flow_char(c) || (zs.escape_all && !(c & 0x60)))
            continue;
        if ((c & 0x60) == 0x40)
            return c ^ 0x40;
        zmessage(zs, "Bad escape sequence %x", unsigned(c));
        return ZM_ERROR;
    }
}

int zread7(ZmSession& zs)
{
    for (;;) {
        int c = zreadbyte(zs, zs.rx_timeout);
        if (c < 0)
            return c;
        c &= 0x7F;
        if (c == '\n' || c == '\r' || c == kCan)
            return c;
        if (c == kXon || c == kXoff || (zs.escape_all && c < 0x20))
            continue;
        return c;
    }
}

int zgethex(ZmSession& zs)
{
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const int c = zread7(zs);
        if (c < 0)
            return c;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return ZM_ERROR;
        value = value * 16 + digit;
    }
    return value;
}

int zgethdr(ZmSession& zs, std::uint8_t header[4])
{
    const int budget = zs.rx_window + zs.line_speed;
    int garbage_left = budget;
    const std::uint32_t started = clock_ms();
    zs.rx_frame = 0;
    zs.rx_type = 0;
    int cancels = kCancelBudget;
    for (;;) {
        const int c = zreadbyte(zs, zs.rx_timeout);
        int r;
        if (c == ZM_TIMEOUT || c == ZM_CARRIER_LOST)
            r = c;
        else if (c == kCan)
            r = after_cancel(zs, cancels);
        else if (c == ZPAD || c == (ZPAD | 0x80))
            r = after_pad(zs, c, cancels, header);
        else
            r = kGarbage;
        if (r == kSearchOn)
            continue;
        if (r == kGarbage) {
            if (--garbage_left <= 0) {
                // A line faster than its speed setting still brings what
                // was on its way before a resynchronisation for a moment:
                // a search gives up only after a second of garbage.
                if (deadline_passed(clock_ms(), started + kGarbageMinMs)) {
                    zmessage(zs, "Garbage count exceeded");
                    return ZM_ERROR;
                }
                garbage_left = budget;
            }
            cancels = kCancelBudget;
            continue;
        }
        return header_result(zs, r, header);
    }
}

int zrdata(ZmSession& zs, std::uint8_t* buffer, int max)
{
    // The checks as lambdas, so that they are inlined into the byte loop.
    if (zs.rx_frame == ZBIN32)
        return read_subpacket<std::uint32_t>(
            zs, buffer, max, 0xFFFFFFFFu, [](std::uint32_t crc, std::uint8_t b) { return crc32_update(crc, b); },
            kCrc32Residue);
    return read_subpacket<std::uint16_t>(
        zs, buffer, max, 0, [](std::uint16_t crc, std::uint8_t b) { return crc16_update(crc, b); }, 0);
}

void zsetpos(ZmSession& zs, std::uint32_t pos)
{
    for (int i = 0; i < 4; ++i, pos >>= 8)
        zs.tx_header[i] = std::uint8_t(pos);
}

std::uint32_t zgetpos(const std::uint8_t header[4])
{
    return std::uint32_t(header[0]) | std::uint32_t(header[1]) << 8 | std::uint32_t(header[2]) << 16 |
           std::uint32_t(header[3]) << 24;
}

void zmessage(ZmSession& zs, const char* format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ws_set_dlg_item_text(zs.dialog, kFieldMessage, text);
    zs.error_shown = true;
    zs.error_mark = zs.progress;
}

int zm_transmit_tenths(const ZmSession& zs, std::uint64_t bytes)
{
    const std::uint64_t set = std::uint64_t(std::max(zs.line_speed, kLowestSpeed)) / 10;
    const std::uint64_t elapsed = std::max<std::uint32_t>(clock_ms() - zs.first_sent_at, 1);
    const std::uint64_t shown = zs.bytes_sent * 1000 / elapsed;
    return int(bytes * 10 / std::max(set, shown));
}

bool zm_peer_gone(ZmSession& zs, std::uint32_t since)
{
    if (!deadline_passed(clock_ms(), since + kPeerSilenceMs))
        return false;
    zmessage(zs, "No answer for %u seconds: the other end has gone", unsigned(kPeerSilenceMs / 1000));
    return true;
}

void zm_clear_message(ZmSession& zs, std::int64_t distance)
{
    if (zs.error_shown && zs.error_mark + distance < zs.progress) {
        ws_set_dlg_item_text(zs.dialog, kFieldMessage, "");
        zs.error_shown = false;
    }
}

int zlinemode(ZmSession& zs, int mode)
{
    LineDevice* device = com.open_port != 0 ? com.port_handle.get() : nullptr;
    DeviceControlBlock dcb;
    if (mode != 0) {
        if (!zs.line_switched) {
            zs.line_speed = settings.baud;
            zs.saved_bits = settings.bits;
            zs.saved_parity = settings.parity;
            zs.saved_stop = settings.stop;
            zs.line_switched = true;
        }
        // The results are not looked at: a line that fails here fails the
        // transfer's first read, and a line that has gone is reported already.
        if (device) {
            device->set_line_control(8, 0, 0);
            if (device->get_dcb(dcb) == 0) {
                transfer_flow(dcb);
                device->set_dcb(dcb);
            }
        }
        return 0;
    }
    if (!zs.line_switched)
        return -1;
    settings.bits = zs.saved_bits;
    settings.parity = zs.saved_parity;
    settings.stop = zs.saved_stop;
    if (device) {
        device->set_line_control(std::uint8_t(settings.bits), std::uint8_t(settings.parity),
                                 std::uint8_t(settings.stop));
        if (device->get_dcb(dcb) == 0) {
            set_flow_control(dcb, settings.flow);
            device->set_dcb(dcb);
        }
    }
    zs.line_switched = false;
    return 0;
}

void zcancel(ZmSession& zs)
{
    // What has not gone yet is of no use to a peer told to stop, and a line
    // that does not take it would hold the cancel up.
    zs.output_end = 0;
    std::uint8_t bytes[2 * kCancelBytes];
    for (int i = 0; i < kCancelBytes; ++i) {
        bytes[i] = kCan;
        bytes[kCancelBytes + i] = settings.backsp;
    }
    com_write(bytes, int(sizeof bytes));
    zs.input_at = zs.input_end = 0;
}

void zm_settle(ZmSession& zs)
{
    zs.input_at = zs.input_end = 0;
    const std::uint32_t give_up = clock_ms() + kSettleMostMs;
    std::uint32_t quiet = clock_ms() + kSettleQuietMs;
    while (com.open_port != 0) {
        // A host that keeps writing is given up on too.
        if (deadline_passed(clock_ms(), give_up))
            break;
        if (com_read_block(zs.input, kZmInputSize) > 0) {
            quiet = clock_ms() + kSettleQuietMs;
            continue;
        }
        if (deadline_passed(clock_ms(), quiet))
            break;
        zm_yield();
        com_wait_input(std::int32_t(quiet - give_up) < 0 ? quiet : give_up);
    }
    zs.input_at = zs.input_end = 0;
}

const char* frame_name(int result)
{
    int index = result - ZM_CARRIER_LOST;
    constexpr int kLast = int(std::size(kFrameNames)) - 1;
    if (index < 0 || index > kLast)
        index = kLast;
    return kFrameNames[index];
}

}  // namespace zem
