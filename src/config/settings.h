// The one record of every user setting of the running program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zem {

// Values of `terminal`.
constexpr std::int16_t kVt52 = 52;
constexpr std::int16_t kVt100 = 100;
constexpr std::int16_t kVt220 = 200;

// Values of `charset`.
constexpr std::int16_t kCharsetDec = 0;
// What the PC's six editing keys send: the VT220 key of the same name, or
// the one in the same place on the VT220's editing keypad.
constexpr std::int16_t kEditKeysByName = 0;
constexpr std::int16_t kEditKeysByPosition = 1;
constexpr std::int16_t kCharsetIbm = 1;
constexpr std::int16_t kCharsetUtf8 = 2;  // host text in UTF-8; the DEC sets still designate
constexpr std::int32_t kScrollbackDefault = 10000;

// Field names are the keys of the configuration file. Text fields hold at most
// their capacity (the array size less the NUL); longer input is cut.
struct SessionSettings {
    std::int16_t port = 1;          // COM port wanted, 1-3
    std::uint32_t baud = 2400;      // any speed the line's driver takes
    std::int16_t bits = 8;
    std::int16_t parity = 0;        // 0 none, 1 odd, 2 even, 4 space
    std::int16_t stop = 0;          // 0 one stop bit, 2 two
    std::int16_t flow = 0;          // 0 XON/XOFF, 1 hardware, 2 none
    std::int16_t dialmethod = 0;    // 0 tone, 1 pulse
    std::int16_t dialmax = 30;
    std::int16_t dialwait = 40;
    std::int16_t hangup = 1;        // 1 software, 0 hardware (drop DTR)
    std::int16_t terminal = kVt220; // also the live terminal type
    std::int16_t charset = kCharsetDec;
    bool screen = false;            // inverse screen; also DECSCNM
    bool wrap = true;               // also DECAWM; on, as the hosts' vt220 descriptions say
    std::int16_t editkeys = 0;      // kEditKeysByName or kEditKeysByPosition
    bool bell = true;
    bool echo = false;              // local echo of what the keyboard sends; also SRM
    bool scroll = false;            // smooth scroll; stored only
    std::uint8_t enter = 0x0D;      // Enter key on the numeric keypad: CR or LF
    std::uint8_t backsp = 0x7F;     // Backspace key: DEL or BS
    std::int16_t hello = 1;         // About box at start-up
    std::int16_t forecolor = 7;
    std::int16_t backcolor = 0;     // brown and white stored with 8 added
    std::int16_t boldcolor = 15;
    bool statusline = true;         // the status line under the terminal
    bool zmodem_autostart = true;   // a host's ZMODEM sender starts the receive
    bool keep_partial = false;      // a failed receive keeps its ".NAME.part" file
    // Send Text File: pauses after each character and each line (ms), and
    // whether each line waits for the host's echo before the next goes.
    std::uint16_t text_char_delay = 0;
    std::uint16_t text_line_delay = 0;
    bool text_wait_echo = false;
    // Kermit data: 0 every control character prefixed, 1 only those a raw
    // 8-bit line and the packet reader cannot carry bare.
    std::int16_t kermit_prefixing = 0;
    std::int32_t scrollback = kScrollbackDefault;  // lines kept after they leave the top
    bool reconnect = true;        // a line that went away is opened again when it comes back
    bool log_timestamps = false;  // each line of the log after the time its first byte came

    char name[33] = "";
    char phone[25] = "";
    char login[33] = "";
    char init[33] = "";
    char dialprefix[21] = "";
    char dialsuffix[9] = "";
    char answerback[33] = "";
    char printer[5] = "PRN";
    // The folder the file selector was last used in; empty: the home folder.
    char filedir[256] = "";
};

extern SessionSettings settings;

// Replaces a text field, cutting the text to the field's capacity.
void set_text(char* field, std::size_t size, std::string_view text);

template <std::size_t N>
void set_text(char (&field)[N], std::string_view text)
{
    set_text(field, N, text);
}

// Whether the two texts are the same, regardless of case (names and keys).
bool same_text(std::string_view a, std::string_view b);

}  // namespace zem
