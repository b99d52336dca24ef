// Switching the two printer modes. At most one is on, and the printer device
// is open exactly while one is.
#pragma once

namespace zem {

void printer_controller_on();
void printer_controller_off();
void auto_print_on();
void auto_print_off();

}  // namespace zem
