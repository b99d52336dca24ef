// Characters the user types or pastes, as the bytes the host takes for them:
// ASCII as it is, everything else in the repertoire the `charset` setting
// assumes of the host.
#pragma once

#include <cstdint>

namespace zem {

// The byte for a typed or pasted character; false when the host has none.
// With `charset` DEC a character outside ASCII goes as its DEC Multinational
// byte (0xA1-0xFE) and only where 8-bit text is allowed (VT220 mode on an
// 8-bit line); with IBM as its code page 437 byte. Never a C1 control
// (0x80-0x9F) in DEC, never a C0 control for a symbol glyph in IBM.
bool typed_byte(char32_t ch, std::uint8_t& byte);

}  // namespace zem
