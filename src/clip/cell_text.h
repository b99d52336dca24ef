// The text that cells show, as the clipboard, Find and the tools take it.
#pragma once

#include <cstdint>
#include <string>

#include "emulator/vio.h"

namespace zem {

// The characters of cells [first, last] of a row of the given line size
// (a double-width row shows one character per two cells), in UTF-8,
// without the blanks at the end.
std::string cells_text(const ScreenCell* row, std::uint8_t size, int first, int last);

// The character a cell shows, without its combining marks; 0 for the
// right half of a wide character.
char32_t cell_char(const ScreenCell& cell);

}  // namespace zem
