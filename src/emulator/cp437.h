// Code page 437, the character set of the screen cells, its Unicode glyphs,
// and the UTF-8 that text outside the program is written in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zem {

// The glyph the screen shows for each code page 437 byte: the PC symbols in
// the control positions, a space for 0.
extern const char32_t cp437_unicode[256];

// The code page 437 byte for a Unicode character: ASCII (controls included)
// as it is, the glyphs of the table back to their bytes; false for the rest.
bool unicode_to_cp437(char32_t code_point, std::uint8_t& byte);

// Appends the code point encoded as UTF-8.
void append_utf8(std::string& out, char32_t code_point);
// Takes the first character off UTF-8 text (which must not be empty); a
// byte that starts no well-formed character is taken alone as U+FFFD.
char32_t take_utf8(std::string_view& text);

}  // namespace zem
