// The session log "ZEM.LOG": every byte received from the host, as received.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

constexpr const char* kLogFileName = "ZEM.LOG";

struct SessionLog {
    bool log_on = false;
    int fd = -1;
};

extern SessionLog session_log;

int log_start(Hwnd owner);
void log_stop();
void log_write(const std::uint8_t* bytes, int count);

}  // namespace zem
