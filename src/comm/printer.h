// The printer device that auto print and printer controller modes write to.
#pragma once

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

struct PrinterState {
    int printer_handle = -1;  // -1: closed
    PrinterMap map;
    std::string printer_capture;  // what a "mem:" printer received
};

extern PrinterState printer;

// Spec for a printer name (PRN, LPT1-LPT3, any case); PRN for anything else.
const std::string& printer_spec(const char* name);

// Maps every printer name to "mem:", for tests and the command-line tools.
void printer_capture_in_memory();

int printer_open();
void printer_close();
void printer_put_char(std::uint8_t b);

}  // namespace zem
