// The block checks of XMODEM and ZMODEM: CRC-16/XMODEM (polynomial 0x1021,
// most significant bit first, start 0) and the CRC-32 of ZMODEM (reflected
// polynomial 0xEDB88320), each through its 256-entry table.
#pragma once

#include <array>
#include <cstdint>

namespace zem {

constexpr std::array<std::uint16_t, 256> make_crc16_table()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = std::uint16_t(crc);
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> make_crc32_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}

inline constexpr std::array<std::uint16_t, 256> kCrc16Table = make_crc16_table();
inline constexpr std::array<std::uint32_t, 256> kCrc32Table = make_crc32_table();

// The register after one more byte.
inline std::uint16_t crc16_update(std::uint16_t crc, std::uint8_t b)
{
    return std::uint16_t(kCrc16Table[(crc >> 8) ^ b] ^ (crc << 8));
}

inline std::uint32_t crc32_update(std::uint32_t crc, std::uint8_t b)
{
    return kCrc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// What a CRC-32 register holds after the data and its complemented check.
constexpr std::uint32_t kCrc32Residue = 0xDEBB20E3u;

}  // namespace zem
