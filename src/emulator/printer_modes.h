// Switching the two printer modes. At most one is on, and the printer device
// is open exactly while one is.
#pragma once

#include "emulator/terminal_state.h"

namespace zem {

// Whether host data goes to the printer as it comes: in printer controller
// mode. Auto print prints whole lines instead (media_copy.h).
inline bool printing()
{
    return term.printer_controller;
}

// Copies the sequence in the escape buffer to the printer, byte for byte.
void print_sequence();

void printer_controller_on();
void printer_controller_off();
void auto_print_on();
void auto_print_off();

// On the window's poll: hands the printer what waits, and when the printer
// has been lost ends its mode before the loss is reported.
void printer_service();

}  // namespace zem
