/*
 * Translates line settings into termios flags and back. The apply functions go through
 * change_termios, so they edit the line's current settings and leave other flags alone, while
 * put_line_control and read_flow work on a struct the caller holds. The parity code is an index
 * into a table, so line_control_known has to accept the codes before put_line_control gets them.
 */
#include "comm/line_termios.h"

#include <iterator>

namespace zem {

namespace {

struct Speed {
    std::uint16_t bits_per_second;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},   {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800}, {2400, B2400}, {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
};

const Speed* find_speed(std::uint16_t bits_per_second)
{
    for (const Speed& s : kSpeeds)
        if (s.bits_per_second == bits_per_second)
            return &s;
    return nullptr;
}

// By parity code: none, odd, even, mark, space.
constexpr tcflag_t kParityFlags[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                     PARENB | CMSPAR};

}  // namespace

int apply_speed(int fd, std::uint16_t bits_per_second)
{
    const Speed* speed = find_speed(bits_per_second);
    if (!speed)
        return EINVAL;
    if (int rc = change_termios(fd, [&](termios& t) {
            cfsetospeed(&t, speed->code);
            cfsetispeed(&t, speed->code);
        });
        rc != 0)
        return rc;
    // tcsetattr succeeds when any part took; the driver may round the speed.
    termios t;
    // Both directions are read back and compared, so a driver that settled on another speed gives
    // EINVAL; the line then keeps what it took, as nothing is put back here.
    if (tcgetattr(fd, &t) != 0)
        return errno;
    return cfgetospeed(&t) == speed->code && cfgetispeed(&t) == speed->code ? 0 : EINVAL;
}

bool line_control_known(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop)
{
    return (bits == 7 || bits == 8) && parity < std::size(kParityFlags) && stop <= kTwoStopBits;
}

void put_line_control(termios& t, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop)
{
    // Linux has no one and a half stop bits; two is the nearest.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    // The old format bits are cleared by now, so the OR gives exactly the new format: bits 7,
    // parity 2, stop 0 becomes CS7 | PARENB.
    t.c_cflag |=
        (bits == 7 ? CS7 : CS8) | kParityFlags[parity] | (stop != kOneStopBit ? CSTOPB : 0);
}

int apply_flow(int fd, const DeviceControlBlock& dcb)
{
    return change_termios(fd, [&](termios& t) {
        t.c_iflag &= ~(IXON | IXOFF);
        if (dcb.flow_replace & kAutoTransmitFlow)
            t.c_iflag |= IXON;
        if (dcb.flow_replace & kAutoReceiveFlow)
            t.c_iflag |= IXOFF;
        t.c_cc[VSTART] = dcb.xon;
        t.c_cc[VSTOP] = dcb.xoff;
        t.c_cflag &= ~CRTSCTS;
        // The two RTS bits are compared as one field: 0x40 turns hardware flow on, but 0xC0 does
        // not, although it contains that bit.
        if ((dcb.flow_replace & kRtsMask) == kRtsHeldOn)
            t.c_cflag |= CRTSCTS;
    });
}

void read_flow(const termios& t, DeviceControlBlock& dcb)
{
    // Builds the whole byte anew, so bits without a flag here, such as null stripping, come back
    // as 0. IXON with CRTSCTS gives 0x41.
    dcb.flow_replace = std::uint8_t(((t.c_iflag & IXON) ? kAutoTransmitFlow : 0) |
                                    ((t.c_iflag & IXOFF) ? kAutoReceiveFlow : 0) |
                                    ((t.c_cflag & CRTSCTS) ? kRtsHeldOn : 0));
    dcb.xon = t.c_cc[VSTART];
    dcb.xoff = t.c_cc[VSTOP];
}

}  // namespace zem
