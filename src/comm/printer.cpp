#include "comm/printer.h"

#include <strings.h>

#include <cstdio>
#include <iterator>

#include "comm/clock.h"
#include "comm/printer_device.h"
#include "config/settings.h"
#include "shell/ws.h"

namespace zem {

PrinterState printer;

namespace {

constexpr const char* kLptNames[] = {"LPT1", "LPT2", "LPT3"};

// The printer's name, then what it leads to and why that failed.
void printer_box(const char* name, const std::string& why)
{
    char text[64];
    std::snprintf(text, sizeof text, "Unable to Open Printer Port '%s'", name);
    std::string said = text;
    if (!why.empty())
        said += "\n" + printer_spec(name) + ": " + why;
    ws_message_box(ws_active_window(), said.c_str(), "ZEM", MB_OK | MB_CRITICAL);
}

void close_device(bool abandon)
{
    printer_device_close(printer.printer_handle, printer.printer_child, abandon);
    printer.printer_handle = -1;
    printer.printer_child = -1;
    printer.pending.clear();
}

// Closed at once and reported later, from the window's poll, so the box
// never opens in the middle of host input.
void lose_printer()
{
    printer.lost_printer = settings.printer;
    close_device(true);
}

// Writes what the device takes; false when the write failed and the
// printer is lost.
bool write_pending()
{
    std::size_t taken = 0;
    const int error = printer_device_write(printer.printer_handle, reinterpret_cast<const std::uint8_t*>(printer.pending.data()),
                                           printer.pending.size(), taken);
    if (taken != 0) {
        printer.pending.erase(0, taken);
        printer.stall_at = clock_ms() + kPrinterStallMs;
    }
    if (error == 0)
        return true;
    lose_printer();
    return false;
}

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
    std::string why;
    printer.printer_handle = printer_device_open(printer_spec(settings.printer), printer.printer_child, why);
    if (printer.printer_handle != -1)
        return 1;
    printer_box(settings.printer, why);
    return 0;
}

void printer_close()
{
    if (printer.printer_handle == -1)
        return;
    const std::uint32_t deadline = clock_ms() + kPrinterCloseMs;
    while (!printer.pending.empty() && write_pending() && !printer.pending.empty() &&
           !deadline_passed(clock_ms(), deadline))
        wait_until(printer.printer_handle, WaitFor::output, deadline);
    if (printer.printer_handle == -1)
        return;
    // What the device did not take in time is a lost printout, not a quiet one.
    if (!printer.pending.empty())
        lose_printer();
    else
        close_device(false);
}

void printer_put_char(std::uint8_t b)
{
    if (printer.printer_handle == -1)
        return;
    if (printer.pending.size() >= kPrinterBufferLimit) {
        lose_printer();
        return;
    }
    // Handed over once per block of host input, or by the window's poll.
    if (printer.pending.empty())
        printer.stall_at = clock_ms() + kPrinterStallMs;
    printer.pending.push_back(char(b));
}

void printer_flush()
{
    if (printer.printer_handle != -1 && !printer.pending.empty())
        write_pending();
}

bool printer_drain()
{
    if (printer.printer_handle != -1 && (printer.pending.empty() || write_pending())) {
        const bool stalled = !printer.pending.empty() && deadline_passed(clock_ms(), printer.stall_at);
        if (stalled || printer_device_gone(printer.printer_handle))
            lose_printer();
    }
    return printer.lost_printer.empty();
}

void printer_report_lost()
{
    if (printer.lost_printer.empty())
        return;
    const std::string name = printer.lost_printer;
    // Cleared first: the box runs the loop, and the poll drains again.
    printer.lost_printer.clear();
    printer_box(name.c_str(), {});
}

}  // namespace zem
