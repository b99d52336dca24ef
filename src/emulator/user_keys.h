// User-defined keys: the definitions a host loads into F6-F20 with a device
// control string.
#pragma once

#include <cstdint>

namespace zem {

constexpr int kUserKeySlots = 15;
constexpr int kUserKeyBudget = 255;  // bytes of all definitions together

struct UserKeySlot {
    std::uint8_t key_number = 0;
    std::uint8_t definition[257]{};  // at most 256 bytes and a NUL
    std::uint8_t locked = 0;
};

struct UserKeys {
    // F6-F10 and F11-F20, by the key numbers the host uses for them.
    UserKeySlot udk_slots[kUserKeySlots] = {
        {17}, {18}, {19}, {20}, {21}, {23}, {24}, {25}, {26}, {28}, {29}, {31}, {32}, {33}, {34},
    };
    std::int16_t udk_total = 0;
};

extern UserKeys user_keys;

// Parses a control string "Pc;Pl|key/hex;key/hex;..." into the slots.
void define_user_keys(const std::uint8_t* text);
// Empties every definition and lock.
void clear_user_keys();
bool any_user_key_locked();

}  // namespace zem
