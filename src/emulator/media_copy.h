// Printing what the screen shows: the screen or its scrolling region, the
// cursor line, and in auto print mode each line the cursor leaves.
#pragma once

namespace zem {

// The rows media copy prints (the scrolling region under DECPEX reset),
// each as its characters without trailing blanks and CR LF.
void print_screen();
void print_cursor_line();

// In auto print mode: the row the cursor is leaving goes to the printer.
void auto_print_row(int row);

// MC, CSI ... i, from the parsed parameters.
void media_copy();

}  // namespace zem
