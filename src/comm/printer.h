// The printer device that auto print and printer controller modes write to.
// Bytes wait in a buffer that is drained as the device takes them, so a slow
// or stalled printer never holds up the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zem {

// Where the printer names lead. A spec is a file or device path, "|COMMAND"
// to pipe into a command, or "mem:" to keep the bytes in `printer_capture`
// (for tests and the command-line tools).
struct PrinterMap {
    std::string prn = "|lp";
    std::string lpt[3] = {"/dev/lp0", "/dev/lp1", "/dev/lp2"};
};

// Bytes the printer may owe before it counts as stalled.
constexpr std::size_t kPrinterBufferLimit = 1 << 20;
// A printer that takes nothing for this long while bytes wait has stalled.
constexpr std::uint32_t kPrinterStallMs = 10000;
// Closing waits at most this long for the device to take what is left.
constexpr std::uint32_t kPrinterCloseMs = 1000;

struct PrinterState {
    int printer_handle = -1;  // -1: closed
    int printer_child = -1;   // the process of a "|COMMAND" printer
    PrinterMap map;
    std::string printer_capture;  // what a "mem:" printer received
    std::string pending;          // bytes the device has not taken yet
    std::uint32_t stall_at = 0;   // while bytes wait: when the printer has stalled
    // The name of a printer lost to a write error, a stall or a full buffer,
    // until its loss has been reported.
    std::string lost_printer;
};

extern PrinterState printer;

// Spec for a printer name (PRN, LPT1-LPT3, any case); PRN for anything else.
const std::string& printer_spec(const char* name);

// Maps every printer name to "mem:", for tests and the command-line tools.
void printer_capture_in_memory();

int printer_open();
// Gives the device a short while to take what waits, then closes it.
void printer_close();
// Keeps the byte for the next printer_flush or printer_drain.
void printer_put_char(std::uint8_t b);
// Hands the device what it takes now of the bytes that wait.
void printer_flush();

// Hands the device what it takes now and closes a printer that has failed
// or stalled. False while a lost printer has not been reported.
bool printer_drain();
// The box for the lost printer, shown once.
void printer_report_lost();

}  // namespace zem
