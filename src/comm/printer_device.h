// The Linux side of the printer: opening, writing to and closing a printer spec.
#pragma once

#include <cstdint>
#include <string>

namespace zem {

// Handle of a "mem:" printer; no file descriptor has this value.
constexpr int kMemoryPrinter = -2;

// Opens a spec for writing; the handle, or -1 when it cannot be opened.
int printer_device_open(const std::string& spec);
// One write of one byte; failures are dropped.
void printer_device_write(int handle, std::uint8_t b);
// Closes the handle; for a command, waits until the command has finished.
void printer_device_close(int handle);

}  // namespace zem
