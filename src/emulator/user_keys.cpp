/*
 * Loads the key definitions of a host's control string into a fixed table of slots.
 * define_user_keys reads the two leading numbers, then splits the rest into key/hex pairs; each
 * pair whose slot exists and is not locked is decoded and stored, provided all definitions
 * together stay within the shared budget. udk_total holds the bytes in use and must change along
 * with the slots.
 */
#include "emulator/user_keys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "emulator/host_input.h"

namespace zem {

UserKeys user_keys;

namespace {

constexpr std::size_t kFieldLimit = 6;   // bytes looked at for Pc and for Pl
constexpr int kKeyDigits = 7;
constexpr std::size_t kHexLimit = 512;

bool is_digit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

int hex_digit(std::uint8_t c)
{
    if (is_digit(c))
        return c - '0';
    c = std::uint8_t(std::tolower(c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Digits of a field that ends at `stop`, looking at no more than six bytes.
int read_field(const std::uint8_t* text, std::size_t n, std::size_t& i, std::uint8_t stop)
{
    int value = 0;
    for (std::size_t start = i; i < n && text[i] != stop && i - start < kFieldLimit; ++i)
        if (is_digit(text[i]))
            value = value * 10 + (text[i] - '0');
    return value;
}

UserKeySlot* slot_for(int key_number)
{
    for (UserKeySlot& slot : user_keys.udk_slots)
        if (slot.key_number == key_number)
            return &slot;
    return nullptr;
}

// Two hex digits make a byte; any other pair is skipped and an odd digit at
// the end is lost. A 00 byte ends the definition, which is kept as text.
int decode_hex(const std::uint8_t* hex, std::size_t length, std::uint8_t* out)
{
    // "4G41" gives the single byte 41: the first pair is skipped whole, so the pairs after it stay
    // aligned.
    int n = 0;
    for (std::size_t k = 0; k + 1 < length; k += 2) {
        int high = hex_digit(hex[k]);
        int low = hex_digit(hex[k + 1]);
        if (high < 0 || low < 0)
            continue;
        std::uint8_t b = std::uint8_t(high * 16 + low);
        if (b == 0)
            break;
        out[n++] = b;
    }
    out[n] = 0;
    return n;
}

void store_definition(UserKeySlot& slot, const std::uint8_t* hex, std::size_t length, bool lock)
{
    std::uint8_t bytes[kHexLimit / 2 + 1];
    int new_length = decode_hex(hex, length, bytes);
    int old_length = int(std::strlen(reinterpret_cast<const char*>(slot.definition)));
    // The old text's bytes are given back before the new ones count: with 200 in use, replacing 50
    // by 80 gives 230 and fits, while 110 gives 260 and is refused. A refused definition leaves
    // the old text and sets no lock.
    int total = std::max(user_keys.udk_total - old_length, 0) + new_length;
    if (total > kUserKeyBudget)
        return;
    std::memcpy(slot.definition, bytes, std::size_t(new_length) + 1);
    user_keys.udk_total = std::int16_t(total);
    if (lock)
        slot.locked = 1;
}

}  // namespace

void clear_user_keys()
{
    for (UserKeySlot& slot : user_keys.udk_slots) {
        slot.definition[0] = 0;
        slot.locked = 0;
    }
    user_keys.udk_total = 0;
}

bool any_user_key_locked()
{
    return std::any_of(std::begin(user_keys.udk_slots), std::end(user_keys.udk_slots),
                       [](const UserKeySlot& s) { return s.locked != 0; });
}

void define_user_keys(const std::uint8_t* text)
{
    const std::size_t n = strnlen(reinterpret_cast<const char*>(text), kDcsBufferSize);
    if (!std::memchr(text, '|', n))
        return;
    std::size_t i = 0;
    int pc = read_field(text, n, i, ';');
    ++i;
    int pl = read_field(text, n, i, '|');
    ++i;
    // An empty field also reads as 0. Clearing removes the locks too, so it must come before the
    // slots are tested below.
    if (pc == 0)
        clear_user_keys();

    while (i < n) {
        int key = 0;
        // Digits after the seventh are ignored, which keeps the number below 10,000,000 and within
        // an int.
        for (int digits = 0; i < n && text[i] != '/'; ++i)
            if (is_digit(text[i]) && digits < kKeyDigits) {
                key = key * 10 + (text[i] - '0');
                ++digits;
            }
        if (i >= n)
            return;
        ++i;  // the '/'
        std::size_t start = i;
        while (i < n && text[i] != ';')
            ++i;
        UserKeySlot* slot = slot_for(key);
        // An unknown or locked key loses only its own definition. The limit of 512 digits gives at
        // most 256 bytes, which with the NUL fills the decoding buffer.
        if (slot && !slot->locked)
            store_definition(*slot, text + start, std::min(i - start, kHexLimit), pl == 0);
        if (i >= n)
            return;
        ++i;  // the ';'
    }
}

}  // namespace zem
