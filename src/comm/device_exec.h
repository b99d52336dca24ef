// The "exec:COMMAND" line: COMMAND under /bin/sh -c on a new pseudo-terminal,
// which is its line, as a host would be on a serial port.
#pragma once

#include <memory>
#include <string>

#include "comm/line_device.h"

namespace zem {

// Starts the command (the text after "exec:"); null with error set on failure.
std::unique_ptr<LineDevice> open_exec_device(const std::string& command, int& error);

}  // namespace zem
