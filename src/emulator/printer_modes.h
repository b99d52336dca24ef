// Switching the two printer modes. At most one is on, and the printer device
// is open exactly while one is.
#pragma once

#include "emulator/terminal_state.h"

namespace zem {

// Whether either printer mode is on.
inline bool printing()
{
    return term.auto_print || term.printer_controller;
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
