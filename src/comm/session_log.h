// The session log "ZEM.LOG": every byte received from the host, as received.
// Bytes wait in memory until the window's next tick (or until a buffer's
// worth has come) and reach the disk about once a second, so logging costs
// host input little and a crash loses at most a second of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/ws.h"

namespace zem {

constexpr const char* kLogFileName = "ZEM.LOG";
constexpr std::size_t kLogBufferBytes = std::size_t{64} << 10;
constexpr std::uint32_t kLogSyncMs = 1000;

struct SessionLog {
    bool log_on = false;
    int fd = -1;
    std::string file_name = kLogFileName;
    std::string pending;        // received, not written yet
    bool unsynced = false;      // bytes logged since the last sync
    std::uint32_t sync_at = 0;  // while unsynced: when they go to disk
    bool lost = false;          // a write failed and ended the log; not reported yet
};

extern SessionLog session_log;

// Opens the log as the Log File command does: an existing file is lost or
// kept as the user answers.
int log_start(Hwnd owner);
// Opens the log, continuing an existing file without asking.
int log_continue(Hwnd owner);
// Writes what waits, syncs and closes.
void log_stop();
void log_write(const std::uint8_t* bytes, int count);
// From the window's tick: writes what waits, syncs when due, and reports a
// log ended by a failed write, once.
void log_service(Hwnd window);

}  // namespace zem
