/*
 * Translates between the port layer's codes and termios flags. put_line_control only edits the
 * struct it is given, while apply_flow reads the line's settings, changes the flow part and writes
 * them back; read_flow is its inverse on settings already read.
 */
#include "comm/line_termios.h"

#include <iterator>

namespace zem {

namespace {

// By parity code: none, odd, even, mark, space.
constexpr tcflag_t kParityFlags[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                     PARENB | CMSPAR};

}  // namespace

bool line_control_known(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop)
{
    // The parity bound also guards the index into kParityFlags: put_line_control does not check it
    // again, so codes must pass here first.
    return (bits == 7 || bits == 8) && parity < std::size(kParityFlags) && stop <= kTwoStopBits;
}

void put_line_control(termios& t, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop)
{
    // Linux has no one and a half stop bits; two is the nearest.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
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
        // Both RTS bits are compared: 0x40 turns hardware flow on, 0x80 or 0xC0 leaves it off.
        if ((dcb.flow_replace & kRtsMask) == kRtsHeldOn)
            t.c_cflag |= CRTSCTS;
    });
}

void read_flow(const termios& t, DeviceControlBlock& dcb)
{
    // Built afresh, so bits without a termios flag here, kNullStripping among them, come out 0.
    dcb.flow_replace = std::uint8_t(((t.c_iflag & IXON) ? kAutoTransmitFlow : 0) |
                                    ((t.c_iflag & IXOFF) ? kAutoReceiveFlow : 0) |
                                    ((t.c_cflag & CRTSCTS) ? kRtsHeldOn : 0));
    dcb.xon = t.c_cc[VSTART];
    dcb.xoff = t.c_cc[VSTOP];
}

}  // namespace zem
