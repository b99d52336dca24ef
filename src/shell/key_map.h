// The physical keys of a PC keyboard as key messages of the terminal window:
// one mapping that the Qt backend and zem-cli --key share, so both deliver a
// key the same way.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/ws.h"

namespace zem {

enum class KeyName : std::uint8_t {
    none,
    character,  // a key that types the character in PhysicalKey::ch
    up, down, left, right, home, end, page_up, page_down, insert, del,  // the dedicated keys
    kp0, kp1, kp2, kp3, kp4, kp5, kp6, kp7, kp8, kp9, kp_dot,
    kp_minus, kp_plus, kp_enter,
    enter, backspace, tab, esc, space,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    scroll_lock,
};

struct PhysicalKey {
    KeyName name = KeyName::none;
    char16_t ch = 0;  // Unicode, for KeyName::character
    bool shift = false;
    bool ctrl = false;
    bool num_lock = false;  // the keypad keys type digits
    bool release = false;
    std::uint8_t repeat = 1;
};

struct KeyMessage {
    std::uint32_t msg = 0;  // WM_CHAR, WM_HELP (F1 pressed), or 0: nothing
    KeyEvent event;
};

KeyMessage key_message(const PhysicalKey& key);

// The menu command a key in the terminal window stands for instead of going
// to the host (the clipboard's keys, as Linux terminals have them), or 0.
int key_command(const KeyEvent& key);

// Reads "[shift+][ctrl+]KEY" as zem-cli's --key takes it, KEY a key name or
// one printable character in UTF-8; false when it is neither.
bool parse_key_name(std::string_view name, PhysicalKey& key);

}  // namespace zem
