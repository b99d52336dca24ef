// Code page 437, the character set of the screen cells, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string>

namespace zem {

// The glyph the screen shows for each code page 437 byte: the PC symbols in
// the control positions, a space for 0.
extern const char32_t cp437_unicode[256];

// The code page 437 byte for a Unicode character: ASCII (controls included)
// as it is, the glyphs of the table back to their bytes, '?' for the rest.
std::uint8_t unicode_to_cp437(char32_t code_point);

// Appends the code point encoded as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace zem
