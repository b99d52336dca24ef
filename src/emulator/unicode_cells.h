// Unicode characters in screen cells: how many cells each takes, the
// combining marks joined to the character before, and the text of a cell.
#pragma once

#include <string>
#include <string_view>

#include "emulator/vio.h"

namespace zem {

// 0 for a combining mark (or a joiner), 2 for an East Asian wide or
// fullwidth character, 1 for the rest.
int unicode_columns(char32_t c);

// The cell showing c: the code page 437 glyph when there is one (uc 0),
// else c in uc with the nearest glyph, '?', in ch.
void set_cell_char(ScreenCell& cell, char32_t c);

// Joins a combining mark to the character of the cell; false (the mark is
// dropped) when the cell holds too many already.
bool add_mark(ScreenCell& cell, char32_t mark);

// The characters a cell shows: its character and marks; empty for the
// right half of a wide character. `single` holds a lone character.
std::u32string_view cell_chars(const ScreenCell& cell, char32_t& single);

// Appends a cell's characters as UTF-8; a NUL or an empty cell as a space.
void append_cell_utf8(std::string& out, const ScreenCell& cell);

}  // namespace zem
