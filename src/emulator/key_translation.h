// Keys to host bytes: characters in the host's character set, the cursor,
// editing, keypad and function keys as VT220, VT100 or VT52 sequences;
// Scroll Lock holds the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/ws.h"

namespace zem {

constexpr std::uint8_t kScanScrollLock = 0x46;

struct KeyboardState {
    bool screen_hold = false;  // Scroll Lock holds host output
};

extern KeyboardState keyboard;

// A key message (WM_CHAR) or a help request (WM_HELP, taken as F1) to the
// host, with the key event in the message parameters.
void translate_key(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);
// One byte to the host, when a COM port is open.
void send_key_char(std::uint8_t byte);
// A typed or pasted character (Unicode) in the byte the host takes for it,
// when a COM port is open; false, and nothing sent, when it has none.
bool send_typed_char(char32_t ch);
// Bytes typed to the host as they are (a text file's line), when a COM port
// is open.
void send_key_bytes(std::string_view bytes);
// The end of a typed line as the session maps Enter: CR LF in newline mode,
// else the `enter` setting (CR or LF), when a COM port is open.
void send_enter();

}  // namespace zem
