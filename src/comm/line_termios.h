// The termios side of line settings that the tty and exec devices share:
// character format and flow control (speeds are in kernel_termios.h).
#pragma once

#include <termios.h>

#include <cerrno>
#include <cstdint>

#include "comm/line_device.h"

namespace zem {

// Stop-bit codes of the line-control call.
constexpr std::uint8_t kOneStopBit = 0;
constexpr std::uint8_t kOneAndHalfStopBits = 1;
constexpr std::uint8_t kTwoStopBits = 2;

// Reads the line's settings, lets `change` edit them and writes them back;
// 0 or an errno value.
template <typename Change>
int change_termios(int fd, Change change)
{
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return errno;
    change(t);
    return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : errno;
}

// 7 or 8 data bits, parity codes 0 to 4, stop codes 0 to 2.
bool line_control_known(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop);
void put_line_control(termios& t, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop);

// The control block's flow byte and XON/XOFF characters, to and from the line.
int apply_flow(int fd, const DeviceControlBlock& dcb);
void read_flow(const termios& t, DeviceControlBlock& dcb);

}  // namespace zem
