// The one entry through which host bytes reach the emulator.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

constexpr std::uint8_t NUL = 0x00;
constexpr std::uint8_t ENQ = 0x05;
constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t BS = 0x08;
constexpr std::uint8_t HT = 0x09;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t VT = 0x0B;
constexpr std::uint8_t FF = 0x0C;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t SO = 0x0E;
constexpr std::uint8_t SI = 0x0F;
constexpr std::uint8_t CAN = 0x18;
constexpr std::uint8_t SUB = 0x1A;
constexpr std::uint8_t ESC = 0x1B;

constexpr int kEscBufferSize = 256;
constexpr int kDcsBufferSize = 512;

// The control strings that are read to their end and dropped: OSC (which
// also ends at BEL), and PM, APC and SOS.
enum class SkippedString : std::uint8_t { none, osc, other };

// The dispatcher's state: the sequence being collected and the control
// string being read, a device control string into its buffer.
struct HostInputState {
    std::uint8_t esc_buffer[kEscBufferSize + 1]{};
    std::int16_t esc_count = 0;  // 0 in the ground state
    bool dcs_active = false;
    SkippedString skipped_string = SkippedString::none;
    std::uint8_t dcs_buffer[kDcsBufferSize + 1]{};
    std::int16_t dcs_count = 0;
    // A UTF-8 character begun in an earlier byte: its bits so far, the bytes
    // still to come, and the range the next one must fall in.
    char32_t utf8_code = 0;
    std::uint8_t utf8_more = 0;
    std::uint8_t utf8_low = 0x80;
    std::uint8_t utf8_high = 0xBF;
};

extern HostInputState host;

inline bool in_control_string()
{
    return host.dcs_active || host.skipped_string != SkippedString::none;
}

// Ends the control string being read without acting on it.
inline void abandon_control_string()
{
    host.dcs_active = false;
    host.skipped_string = SkippedString::none;
}

// Hands a block received from the host to the log and then to the emulator,
// byte by byte. The caller's buffer is left unchanged.
void host_input(Hwnd window, const std::uint8_t* bytes, int count);
void display_char(std::uint8_t b);
// A character decoded from UTF-8 host text.
void display_unicode(char32_t c);
void execute_control(std::uint8_t b);

}  // namespace zem
