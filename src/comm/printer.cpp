/*
 * Keeps at most one printer open, in a global handle. Opening finds the spec for the printer name
 * in the settings and passes it to the device layer; bytes put while the printer is closed are
 * dropped.
 */
#include "comm/printer.h"

#include <strings.h>

#include <cstdio>
#include <iterator>

#include "comm/printer_device.h"
#include "config/settings.h"
#include "shell/ws.h"

namespace zem {

PrinterState printer;

namespace {

constexpr const char* kLptNames[] = {"LPT1", "LPT2", "LPT3"};

}  // namespace

const std::string& printer_spec(const char* name)
{
    for (std::size_t i = 0; i < std::size(kLptNames); ++i)
        if (strcasecmp(name, kLptNames[i]) == 0)
            return printer.map.lpt[i];
    return printer.map.prn;
}

void printer_capture_in_memory()
{
    // Takes effect at the next open; a printer that is already open keeps its handle.
    printer.map.prn = "mem:";
    for (std::string& spec : printer.map.lpt)
        spec = "mem:";
}

int printer_open()
{
    // Opening again must not leave the earlier device (or its command) behind.
    printer_close();
    printer.printer_handle = printer_device_open(printer_spec(settings.printer));
    // Compared with -1 and not tested for being negative, because a "mem:" printer has the valid
    // handle -2.
    if (printer.printer_handle != -1)
        return 1;
    char text[64];
    std::snprintf(text, sizeof text, "Unable to Open Printer Port '%s'", settings.printer);
    ws_message_box(ws_active_window(), text, "ZEM", MB_OK | MB_CRITICAL);
    return 0;
}

void printer_close()
{
    if (printer.printer_handle == -1)
        return;
    printer_device_close(printer.printer_handle);
    printer.printer_handle = -1;
}

void printer_put_char(std::uint8_t b)
{
    if (printer.printer_handle != -1)
        printer_device_write(printer.printer_handle, b);
}

}  // namespace zem
