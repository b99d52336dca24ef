// The session log "ZEM.LOG": every byte received from the host, as received,
// or with log_timestamps each line after the local time it began to come.
// Received blocks gather in a buffer that a writer thread of the log's own
// takes at the window's next tick (or once a buffer's worth has come); the
// writer writes them in order and syncs the file about once a second, so
// neither the copy into the file nor the wait for the disk is host input's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/ws.h"

namespace zem {

constexpr const char* kLogFileName = "ZEM.LOG";
constexpr std::size_t kLogBufferBytes = std::size_t{1024} << 10;
// The most the writer may owe the file before the log counts as failed.
constexpr std::size_t kLogBacklogLimit = std::size_t{64} << 20;
constexpr std::uint32_t kLogSyncMs = 1000;

struct SessionLog {
    bool log_on = false;
    int fd = -1;
    std::string file_name = kLogFileName;
    std::string pending;            // received, not handed to the writer yet
    std::uint32_t hand_over_at = 0;  // while bytes are pending: when they go at the latest
    bool lost = false;              // a write failed and ended the log; not reported yet
    bool mid_line = false;          // with timestamps: the last byte logged ended no line
};

extern SessionLog session_log;

// Opens the log as the Log File command does: an existing file is lost or
// kept as the user answers.
int log_start(Hwnd owner);
// Opens the log, continuing an existing file without asking.
int log_continue(Hwnd owner);
// Hands over what waits, lets the writer finish and sync, and closes.
void log_stop();
void log_write(const std::uint8_t* bytes, int count);
// From the window's tick: hands the writer what waits; whether a failed
// write has ended the log since the last call, to be reported once.
bool log_service();
void log_report_loss(Hwnd window);

}  // namespace zem
