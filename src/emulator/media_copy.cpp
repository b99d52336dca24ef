#include "emulator/media_copy.h"

#include "comm/printer.h"
#include "emulator/host_input.h"
#include "emulator/parameters.h"
#include "emulator/printer_modes.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"

namespace zem {

namespace {

bool blank(std::uint8_t ch)
{
    return ch == ' ' || ch == 0;
}

// A double-width row prints each character once, from its left cell.
void print_row(int row)
{
    const ScreenCell* cells = vio_row(row);
    const int step = (term.line_attr[row] & kDoubleWidth) ? 2 : 1;
    int end = 0;
    for (int col = 0; col < vio.cols; col += step)
        if (!blank(cells[col].ch))
            end = col + step;
    for (int col = 0; col < end; col += step)
        printer_put_char(blank(cells[col].ch) ? ' ' : cells[col].ch);
    printer_put_char(CR);
    printer_put_char(LF);
}

// Through the device a printer mode holds open, else through one opened for
// this printout alone.
void print_rows(int first, int last)
{
    const bool held = term.auto_print || term.printer_controller;
    if (!held && !printer_open())
        return;
    for (int row = first; row <= last; ++row)
        print_row(row);
    if (held)
        printer_flush();
    else
        printer_close();
}

}  // namespace

void print_screen()
{
    if (term.print_region)
        print_rows(term.top_margin, term.bottom_margin);
    else
        print_rows(0, kRows - 1);
}

void print_cursor_line()
{
    print_rows(term.cursor_row, term.cursor_row);
}

void auto_print_row(int row)
{
    if (term.auto_print)
        print_row(row);
}

// The printer controller mode passes everything else to the printer: only
// ending it acts there.
void media_copy()
{
    const bool dec = parsed.params[0][0] == '?';
    if (dec)
        take_private_marker(0);
    const int what = param_value(0);
    if (term.printer_controller) {
        if (!dec && what == 4)
            printer_controller_off();
        return;
    }
    switch (what) {
    case 0:
        if (!dec)
            print_screen();
        break;
    case 1: print_cursor_line(); break;
    case 4:
        if (dec)
            auto_print_off();
        break;
    case 5:
        if (dec)
            auto_print_on();
        else
            printer_controller_on();
        break;
    }
}

}  // namespace zem
