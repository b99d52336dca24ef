// The serial line as the rest of the program sees it.
#pragma once

#include <cstdint>

namespace zem {

struct ComPortState {
    std::int16_t open_port = 0;  // COM number actually open, 0 when none
    int port_handle = -1;
};

extern ComPortState com;

}  // namespace zem
