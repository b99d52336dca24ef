// The line settings only the kernel's own termios2 carries: speeds as plain
// numbers, for any speed a driver takes. Its header cannot meet <termios.h>,
// so it is used in kernel_termios.cpp alone.
#pragma once

#include <cstdint>

namespace zem {

// A line's whole settings as its driver holds them, speeds included: what
// the line is put back to when the program lets it go.
struct SavedLine {
    alignas(std::uint32_t) unsigned char settings[64] = {};
};

// Both directions at the speed: by its B-constant when it has one, else by
// number. EINVAL for 0 (a hang-up, not a speed) or a speed the driver did
// not take, as read back.
int set_line_speed(int fd, std::uint32_t bits_per_second);
// The speeds the driver holds.
int get_line_speed(int fd, std::uint32_t& output, std::uint32_t& input);

int save_line(int fd, SavedLine& saved);
int restore_line(int fd, const SavedLine& saved);

}  // namespace zem
