// Characters the user types or pastes, as the bytes the host takes for them:
// ASCII as it is, everything else in the repertoire the `charset` setting
// assumes of the host.
#pragma once

#include <cstdint>

namespace zem {

// The byte for a typed or pasted character; false when the host has none.
// Beyond ASCII only on an 8-bit line: with `charset` DEC, in VT220 mode, as
// the DEC Multinational byte (0xA1-0xFE, never a C1 control); with IBM as
// the code page 437 byte (never a C0 control for a PC symbol).
bool typed_byte(char32_t ch, std::uint8_t& byte);

// The bytes for a typed or pasted character, as many as it takes; 0 when the
// host has none. With `charset` UTF-8 on an 8-bit line a character beyond
// ASCII goes as its UTF-8, else as typed_byte gives it.
int typed_bytes(char32_t ch, std::uint8_t (&bytes)[4]);

}  // namespace zem
