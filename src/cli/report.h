// The text report of the terminal's state that the command-line tools print.
#pragma once

#include <cstdio>
#include <string_view>

namespace zem {

// Prints the screen rows as UTF-8, each cell's attributes when asked, the
// cursor and modes, the bytes sent to the line and those sent to the printer.
void print_report(std::FILE* out, bool with_cells, std::string_view sent);

}  // namespace zem
