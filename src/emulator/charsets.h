// Character sets: the tables that map host bytes to code page 437 glyphs, the
// G0-G3 designations and the shifts that invoke them into GL and GR.
#pragma once

#include <cstdint>

namespace zem {

enum CharsetId : std::uint8_t { kAsciiSet, kUkSet, kDecGraphicsSet, kDecSupplementalSet, kCharsetCount };

// Each table maps a 7-bit position (byte AND 0x7F) to a code page 437 value.
extern const std::uint8_t (&charset_tables)[kCharsetCount][128];

// Designates ASCII into G0, G1 and G3 and DEC supplemental into G2, invokes G0
// into GL and G2 into GR, and fills the translation.
void init_charsets();

// SCS: ESC ( ) * + (g = 0-3) followed by the byte that names the table.
void designate_charset(int g, std::uint8_t final_byte);
// Locking shifts: invoke G[g] into GL or GR.
void invoke_gl(int g);
void invoke_gr(int g);
// Reloads both halves of the translation from the invoked sets.
void reload_xlat();

}  // namespace zem
