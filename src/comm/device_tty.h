// The line device for a real serial port, used through termios.
#pragma once

#include <memory>
#include <string>

#include "comm/line_device.h"

namespace zem {

// Opens a tty path for exclusive raw use. A path that opens but is not a tty
// still gives a device, one that is not a character device. On failure
// returns null and sets error to an errno value (EBUSY when another program
// holds the port).
std::unique_ptr<LineDevice> open_tty_device(const std::string& path, int& error);

}  // namespace zem
