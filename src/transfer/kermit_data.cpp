// File bytes to packet data and back: control, 8th-bit and repeat prefixes,
// and the line ends of text mode.
#include <algorithm>
#include <array>
#include <cstring>

#include "config/settings.h"
#include "transfer/kermit_packet.h"

namespace zem {

namespace {

constexpr int kMaxRun = 94;
constexpr int kGroupMax = 3;  // 8th-bit prefix, control prefix, byte

bool is_control(std::uint8_t low) { return low < 0x20 || low == 0x7F; }

// Control characters that minimal prefixing sends bare: the ones an 8-bit
// raw line passes untouched and no packet reader or line takes for its own.
// The mark, CR, LF, NUL, XON and XOFF, the interrupt and suspend characters
// and their 8-bit forms stay prefixed. Many receivers refuse any bare
// control in a packet, so this is only ever the user's choice.
constexpr std::uint8_t kBareControls[] = {
    2,   5,   6,   7,   8,   9,   11,  12,  18,  20,  22,  23,  27,  31,  127, 128, 130,
    133, 134, 135, 136, 137, 139, 140, 142, 143, 146, 148, 150, 151, 152, 153, 155, 159,
};

constexpr std::array<bool, 256> bare_table()
{
    std::array<bool, 256> bare{};
    for (std::uint8_t b : kBareControls)
        bare[b] = true;
    return bare;
}

constexpr std::array<bool, 256> kBare = bare_table();

bool minimal_prefixing() { return settings.kermit_prefixing == 1; }

// One byte with the prefixes it needs; `bare` lets the controls of kBare go
// without theirs.
int encode_byte(std::uint8_t b, std::uint8_t* out, bool bare)
{
    int n = 0;
    if (kermit.ebq_on && (b & 0x80)) {
        out[n++] = kermit.ebq_prefix;
        b &= 0x7F;
    }
    const std::uint8_t low = b & 0x7F;
    if (is_control(low) && !(bare && kBare[b])) {
        out[n++] = kermit.ctl_prefix;
        b ^= 0x40;
    } else if (low == kermit.ctl_prefix || (kermit.ebq_on && low == kermit.ebq_prefix) ||
               (kermit.rpt_on && low == kermit.rpt_prefix)) {
        out[n++] = kermit.ctl_prefix;
    }
    out[n++] = b;
    return n;
}

// How each byte value goes out with the prefixes now in force; four bytes,
// so a code is stored whole and the length counts what was meant. `room` is
// its length with every control prefixed: a packet is filled by that, so
// that the same data fully prefixed still fits when it must go again.
struct ByteCode {
    std::uint8_t bytes[3] = {};
    std::uint8_t length = 0;
};

using CodeTable = std::array<ByteCode, 256>;

CodeTable code_table(bool bare)
{
    CodeTable codes;
    for (int b = 0; b < 256; ++b)
        codes[std::size_t(b)].length = std::uint8_t(encode_byte(std::uint8_t(b), codes[std::size_t(b)].bytes, bare));
    return codes;
}

void put(const ByteCode& code, std::uint8_t* buffer, int& length)
{
    for (int i = 0; i < code.length; ++i)
        buffer[length++] = code.bytes[i];
}

// Keeps at least a longest run read ahead, unless the file has ended or the
// buffer is full of the packet being filled. What that packet took is kept,
// so that it can be encoded again.
void refill()
{
    if (kermit.file_end - kermit.file_at > kMaxRun || kermit.file_eof || kermit.file_error)
        return;
    if (kermit.file_mark == 0 && kermit.file_end == kFileBufferSize)
        return;
    const int kept = kermit.file_end - kermit.file_mark;
    std::memmove(kermit.file_buffer, kermit.file_buffer + kermit.file_mark, std::size_t(kept));
    kermit.file_at -= kermit.file_mark;
    kermit.file_mark = 0;
    kermit.file_end = kept;
    const std::size_t want = std::size_t(kFileBufferSize - kept);
    const std::size_t got = std::fread(kermit.file_buffer + kept, 1, want, kermit.data_file);
    kermit.file_end += int(got);
    if (got < want) {
        kermit.file_error = std::ferror(kermit.data_file) != 0;
        kermit.file_eof = !kermit.file_error;
    }
}

// Decodes packet data into the session's buffer; text mode drops the CR of
// each line end, which on this side is LF alone. The length, or -1 when the
// data is malformed.
int decode(const std::uint8_t* data, int length, bool text)
{
    if (kermit.decoded.size() < std::size_t(kDecodedMax))
        kermit.decoded.resize(std::size_t(kDecodedMax));
    auto* out = reinterpret_cast<std::uint8_t*>(kermit.decoded.data());
    const bool rpt_on = kermit.rpt_on, ebq_on = kermit.ebq_on;
    const std::uint8_t rpt_prefix = kermit.rpt_prefix, ebq_prefix = kermit.ebq_prefix;
    const std::uint8_t ctl_prefix = kermit.peer_ctl_prefix;
    // Bytes that start a group or are dropped; all others are copied as they are.
    std::array<bool, 256> special{};
    special[kermit.peer_ctl_prefix] = true;
    if (kermit.rpt_on)
        special[kermit.rpt_prefix] = true;
    if (kermit.ebq_on)
        special[kermit.ebq_prefix] = true;
    if (text)
        special[kCr] = true;
    int n = 0;
    int i = 0;
    while (i < length) {
        std::uint8_t c = data[i++];
        if (!special[c]) {
            out[n++] = c;
            continue;
        }
        int count = 1;
        if (rpt_on && c == rpt_prefix) {
            if (i + 1 >= length)
                return -1;
            count = unchar(data[i++]);
            if (count > kMaxRun)
                return -1;
            if (count < 1)
                count = 1;
            c = data[i++];
        }
        std::uint8_t bit8 = 0;
        if (ebq_on && c == ebq_prefix) {
            if (i >= length)
                return -1;
            bit8 = 0x80;
            c = data[i++];
        }
        if (c == ctl_prefix) {
            if (i >= length)
                return -1;
            c = data[i++];
            const std::uint8_t low = c & 0x7F;
            if ((low >= 0x40 && low <= 0x5F) || low == 0x3F)
                c ^= 0x40;
        }
        c |= bit8;
        if (text && c == kCr)
            continue;
        if (count == 1) {
            out[n++] = c;
        } else {
            std::memset(out + n, c, std::size_t(count));
            n += count;
        }
    }
    return n;
}

}  // namespace

int kermit_data_capacity()
{
    const int check = kermit.check_used;
    return kermit.send_max > kNormalPacketMax ? kermit.send_max - 6 - check : kermit.send_max - 2 - check;
}

bool kermit_open_send_file(const char* path)
{
    kermit_close_file();
    kermit.data_file = std::fopen(path, "rbe");
    if (!kermit.data_file)
        return false;
    // The encoder reads in large blocks of its own.
    std::setvbuf(kermit.data_file, nullptr, _IONBF, 0);
    kermit.file_at = kermit.file_end = kermit.file_mark = 0;
    kermit.file_eof = kermit.file_error = false;
    return true;
}

bool kermit_close_file()
{
    if (!kermit.data_file)
        return true;
    const bool ok = std::fclose(kermit.data_file) == 0;
    kermit.data_file = nullptr;
    return ok;
}

int kermit_fill_data(std::uint8_t* buffer)
{
    if (!kermit.data_file)
        return kFillEnd;
    kermit.file_mark = kermit.file_at;
    kermit.mark_bytes = kermit.file_bytes;
    int capacity = kermit_data_capacity();
    if (kermit.data_limit > 0)
        capacity = std::min(capacity, kermit.data_limit);
    const CodeTable codes = code_table(minimal_prefixing());
    const CodeTable full = code_table(false);
    const bool text = !kermit.binary_mode;
    const int max_run = kermit.rpt_on ? kMaxRun : 1;
    const std::uint8_t rpt_prefix = kermit.rpt_prefix;
    int length = 0;
    int used = 0;  // the length fully prefixed
    // Worked on in locals: stores through the buffer could be to anything.
    int at = kermit.file_at;
    int end = kermit.file_end;
    std::int64_t done = 0;
    for (;;) {
        if (end - at <= kMaxRun) {
            kermit.file_at = at;
            refill();
            at = kermit.file_at;
            end = kermit.file_end;
            if (at == end)
                break;
        }
        const std::uint8_t* from = kermit.file_buffer + at;
        const std::uint8_t b = *from;
        const ByteCode& code = codes[b];
        const int room = full[b].length;
        // Most bytes stand alone and fit: their code goes in whole.
        if (!(text && (b == kCr || b == kLf)) && !(max_run > 1 && at + 1 < end && from[1] == b) &&
            used + kGroupMax <= capacity) {
            std::memcpy(buffer + length, &code, sizeof code);
            length += code.length;
            used += room;
            ++at;
            ++done;
            continue;
        }
        int run = 1;
        if (text && b == kCr) {
            // Text mode: line ends go out as CR LF made from the LF alone.
            ++at;
            ++done;
            continue;
        }
        if (text && b == kLf) {
            if (used + full[kCr].length + room > capacity)
                break;
            put(codes[kCr], buffer, length);
            put(code, buffer, length);
            used += full[kCr].length + room;
        } else {
            const int ahead = std::min(max_run, end - at);
            while (run < ahead && from[run] == b)
                ++run;
            if (run >= 3) {
                if (used + 2 + room > capacity)
                    break;
                buffer[length++] = rpt_prefix;
                buffer[length++] = tochar(run);
                put(code, buffer, length);
                used += 2 + room;
            } else {
                // A pair goes out as the byte twice, or as one byte when
                // only that fits.
                if (used + run * room > capacity)
                    run = 1;
                if (used + room > capacity)
                    break;
                for (int i = 0; i < run; ++i)
                    put(code, buffer, length);
                used += run * room;
            }
        }
        at += run;
        done += run;
    }
    kermit.file_at = at;
    kermit.file_bytes += done;
    if (length > 0)
        return length;
    return kermit.file_error ? kFillError : kFillEnd;
}

int kermit_prefix_controls(std::uint8_t* data, int length)
{
    int controls = 0;
    for (int i = 0; i < length; ++i)
        controls += is_control(data[i] & 0x7F);
    // Every byte of encoded data that is a control is a bare data byte: the
    // prefixes, counts and prefixed forms are all printable. Worked from the
    // end, so the data moves in place.
    int to = length + controls;
    for (int i = length - 1; i >= 0; --i) {
        const std::uint8_t b = data[i];
        if (is_control(b & 0x7F)) {
            data[--to] = std::uint8_t(b ^ 0x40);
            data[--to] = kermit.ctl_prefix;
        } else {
            data[--to] = b;
        }
    }
    return length + controls;
}

void kermit_rewind_data()
{
    kermit.file_at = kermit.file_mark;
    kermit.file_bytes = kermit.mark_bytes;
}

int kermit_store_data(const std::uint8_t* data, int length)
{
    const int n = decode(data, length, !kermit.binary_mode);
    if (n < 0)
        return -1;
    if (n > 0 && std::fwrite(kermit.decoded.data(), 1, std::size_t(n), kermit.data_file) != std::size_t(n))
        return 0;
    kermit.file_bytes += n;
    return 1;
}

int kermit_encode_text(const std::string& text, std::uint8_t* buffer, int capacity)
{
    int length = 0;
    for (char ch : text) {
        std::uint8_t group[kGroupMax];
        const int n = encode_byte(std::uint8_t(ch), group, false);
        if (length + n > capacity)
            break;
        std::memcpy(buffer + length, group, std::size_t(n));
        length += n;
    }
    return length;
}

bool kermit_decode_text(const std::uint8_t* data, int length, std::string& text)
{
    const int n = decode(data, length, false);
    text.assign(kermit.decoded.data(), std::size_t(n > 0 ? n : 0));
    return n >= 0;
}

}  // namespace zem
