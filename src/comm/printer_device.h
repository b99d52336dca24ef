// The Linux side of the printer: opening, writing to and closing a printer
// spec. Nothing here blocks: the device and the pipe of a command are
// written without waiting, and a command is reaped after it has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zem {

// Handle of a "mem:" printer; no file descriptor has this value.
constexpr int kMemoryPrinter = -2;

// Opens a spec for writing; the handle, or -1 when it cannot be opened, with
// why in words for the user. For a "|COMMAND" spec child is the command's
// process, else -1.
int printer_device_open(const std::string& spec, int& child, std::string& why);
// Writes as much of the bytes as the device takes now; taken says how many.
// Returns 0, or the errno of a write that failed.
int printer_device_write(int handle, const std::uint8_t* bytes, std::size_t count, std::size_t& taken);
// Whether the device has gone: a command that no longer reads, a hang-up.
bool printer_device_gone(int handle);
// Closes the handle. A command then ends in its own time (abandon: it is
// asked to stop, since its printout is cut short) and is reaped later.
void printer_device_close(int handle, int child, bool abandon);

}  // namespace zem
