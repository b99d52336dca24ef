// Text that came from outside (a far end's file names and messages, a
// modem's words) as the tools print it: a control byte, a hidden character
// or a byte of malformed UTF-8 never reaches the terminal reading the output
// raw, where it could move the cursor, reorder a line or fake one.
#pragma once

#include <string>
#include <string_view>

namespace zem {

// The text with each such byte written as \xNN and each such character of
// U+0080 up as \uNNNN (\UNNNNNNNN above U+FFFF); the rest as it is.
std::string shown_text(std::string_view text);

}  // namespace zem
