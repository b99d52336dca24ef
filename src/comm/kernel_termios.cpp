#include "comm/kernel_termios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace zem {

namespace {

static_assert(sizeof(termios2) <= sizeof(SavedLine::settings));

struct Speed {
    std::uint32_t bits_per_second;
    unsigned code;
};

// Drivers that know no speed by number still know these.
constexpr Speed kSpeedCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

unsigned speed_code(std::uint32_t bits_per_second)
{
    for (const Speed& s : kSpeedCodes)
        if (s.bits_per_second == bits_per_second)
            return s.code;
    return BOTHER;
}

// A driver may round to what its clock can divide; within the 2% that the
// kernel itself allows a B-constant, the line runs at the speed asked.
bool close_to(std::uint32_t actual, std::uint32_t wanted)
{
    const std::uint64_t difference = actual > wanted ? actual - wanted : wanted - actual;
    return difference * 50 <= wanted;
}

int get(int fd, termios2& t)
{
    return ioctl(fd, TCGETS2, &t) == 0 ? 0 : errno;
}

int set(int fd, const termios2& t)
{
    return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
}

}  // namespace

int set_line_speed(int fd, std::uint32_t bits_per_second)
{
    if (bits_per_second == 0)
        return EINVAL;
    termios2 t;
    if (int rc = get(fd, t))
        return rc;
    // No input speed of its own: it follows the output speed.
    t.c_cflag &= ~tcflag_t(CBAUD | CIBAUD);
    t.c_cflag |= speed_code(bits_per_second);
    t.c_ospeed = t.c_ispeed = bits_per_second;
    if (int rc = set(fd, t))
        return rc;
    // The call succeeds when any part took; what the driver holds tells.
    std::uint32_t output = 0, input = 0;
    if (int rc = get_line_speed(fd, output, input))
        return rc;
    return close_to(output, bits_per_second) && close_to(input, bits_per_second) ? 0 : EINVAL;
}

int get_line_speed(int fd, std::uint32_t& output, std::uint32_t& input)
{
    termios2 t;
    if (int rc = get(fd, t))
        return rc;
    output = t.c_ospeed;
    input = t.c_ispeed;
    return 0;
}

int save_line(int fd, SavedLine& saved)
{
    termios2 t;
    if (int rc = get(fd, t))
        return rc;
    std::memcpy(saved.settings, &t, sizeof t);
    return 0;
}

int restore_line(int fd, const SavedLine& saved)
{
    termios2 t;
    std::memcpy(&t, saved.settings, sizeof t);
    return set(fd, t);
}

}  // namespace zem
