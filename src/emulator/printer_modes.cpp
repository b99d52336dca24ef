#include "emulator/printer_modes.h"

#include "comm/printer.h"
#include "emulator/host_input.h"

namespace zem {

void print_sequence()
{
    for (int i = 0; i < host.esc_count; ++i)
        printer_put_char(host.esc_buffer[i]);
}

void printer_controller_on()
{
    if (term.printer_controller)
        return;
    // From auto print the device is already open.
    if (term.auto_print) {
        term.auto_print = false;
        term.printer_controller = true;
    } else if (printer_open()) {
        term.printer_controller = true;
    }
}

void printer_controller_off()
{
    if (term.printer_controller) {
        printer_close();
        term.printer_controller = false;
    }
}

void auto_print_on()
{
    // A failed open leaves both flags clear, so a later off request closes nothing.
    if (!term.auto_print && !term.printer_controller && printer_open())
        term.auto_print = true;
}

void auto_print_off()
{
    if (term.auto_print) {
        printer_close();
        term.auto_print = false;
    }
}

void printer_service()
{
    if (printer_drain())
        return;
    // A printer opened again since (a new device name) keeps the mode.
    if (printer.printer_handle == -1) {
        term.auto_print = false;
        term.printer_controller = false;
    }
    printer_report_lost();
}

}  // namespace zem
