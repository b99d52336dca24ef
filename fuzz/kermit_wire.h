// Kermit packets as the far end of a fuzzed run sees them, written out here
// apart from the program's own code, so that a target can tell what a valid
// exchange carried.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zem::fuzz {

inline int unchar(char c) { return static_cast<unsigned char>(c) - 32; }

// The protocol's checks, written out here apart from the program's.
inline std::string check_of(const std::string& covered, int type)
{
    unsigned sum = 0;
    for (char c : covered)
        sum += static_cast<unsigned char>(c);
    if (type == 1)
        return {char(((sum + ((sum & 0xC0) >> 6)) & 0x3F) + 32)};
    if (type == 2)
        return {char(((sum >> 6) & 0x3F) + 32), char((sum & 0x3F) + 32)};
    unsigned crc = 0;
    for (char c : covered) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return {char(((crc >> 12) & 0x0F) + 32), char(((crc >> 6) & 0x3F) + 32), char((crc & 0x3F) + 32)};
}

struct Packet {
    char type = 0;
    int seq = 0;
    std::string data;
};

// The segment as exactly one packet with a good check and at most a
// terminator after it.
inline std::optional<Packet> packet_of(const std::string& s, int check)
{
    if (s.size() < 5 || s[0] != '\x01')
        return std::nullopt;
    const int len = unchar(s[1]);
    std::size_t header = 4;
    int body = len - 2;
    if (len == 0) {
        if (s.size() < 8 || check_of(s.substr(1, 5), 1) != s.substr(6, 1))
            return std::nullopt;
        header = 7;
        body = unchar(s[4]) * 95 + unchar(s[5]);
    }
    if (len < 0 || body < check || s.size() < header + std::size_t(body) || s.size() > header + std::size_t(body) + 1)
        return std::nullopt;
    const std::size_t data_end = header + std::size_t(body - check);
    if (check_of(s.substr(1, data_end - 1), check) != s.substr(data_end, std::size_t(check)))
        return std::nullopt;
    return Packet{s[3], unchar(s[2]), s.substr(header, data_end - header)};
}

// What a batch's data decodes to, with the prefixes the usual Send-Init
// names: '#' for controls, '&' for the 8th bit and '~' for repeats when
// offered.
struct Decoder {
    bool repeats = false;
    bool eighth_bit = false;

    bool decode(const std::string& d, std::string& out) const
    {
        for (std::size_t i = 0; i < d.size();) {
            int count = 1;
            if (repeats && d[i] == '~') {
                if (i + 2 >= d.size() || unchar(d[i + 1]) < 1 || unchar(d[i + 1]) > 94)
                    return false;
                count = unchar(d[i + 1]);
                i += 2;
            }
            unsigned char bit8 = 0;
            if (eighth_bit && d[i] == '&') {
                bit8 = 0x80;
                if (++i >= d.size())
                    return false;
            }
            unsigned char c = static_cast<unsigned char>(d[i++]);
            if (c == '#') {
                if (i >= d.size())
                    return false;
                c = static_cast<unsigned char>(d[i++]);
                const unsigned char low = c & 0x7F;
                if ((low >= 0x40 && low <= 0x5F) || low == 0x3F)
                    c ^= 0x40;
            }
            out.append(std::size_t(count), char(c | bit8));
        }
        return true;
    }
};

// The usual Send-Init, or its answer: no padding, '#' for controls, a check
// named, '&' or no 8th-bit prefix of its own, '~' or no repeats; the data
// of a batch it rules decodes with the decoder given; `check` is the check
// type it names.
inline bool usual_init(const Packet& init, Decoder& decoder, int& check)
{
    const std::string& d = init.data;
    if (d.size() < 9 || d[2] != ' ' || d[5] != '#' || d[7] < '1' || d[7] > '3')
        return false;
    if ((d[6] != '&' && d[6] != 'Y' && d[6] != 'N') || (d[8] != '~' && d[8] != ' '))
        return false;
    decoder = Decoder{d[8] == '~', d[6] == '&'};
    check = d[7] - '0';
    return true;
}

// The packets in what one side wrote, the first with the type 1 check and the
// rest with `check`; none when anything else is there.
inline std::optional<std::vector<Packet>> packets_in(const std::string& stream, int check)
{
    std::vector<Packet> packets;
    for (std::size_t at = 0; at < stream.size();) {
        if (stream[at] != '\x01' || at + 6 > stream.size())
            return std::nullopt;
        const int len = unchar(stream[at + 1]);
        const std::size_t size = len > 0 ? 2 + std::size_t(len) : 7 + std::size_t(unchar(stream[at + 4]) * 95 + unchar(stream[at + 5]));
        const std::optional<Packet> p = packet_of(stream.substr(at, size), packets.empty() ? 1 : check);
        if (len < 0 || !p)
            return std::nullopt;
        packets.push_back(*p);
        at += size + 1;  // and the terminator
    }
    return packets;
}

}  // namespace zem::fuzz
