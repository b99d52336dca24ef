#include "comm/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "comm/clock.h"
#include "shell/menu_commands.h"

namespace zem {

SessionLog session_log;

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// Never through a link at the log's name; and a FIFO nobody reads fails a
// write instead of holding up the window.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

enum class Existing { ask, keep };

int open_log(Hwnd owner, Existing existing)
{
    const char* name = session_log.file_name.c_str();
    struct stat st;
    int fd = -1;
    if (lstat(name, &st) != 0) {
        fd = open(name, kOpenFlags | O_CREAT | O_EXCL, 0666);
    } else if (!S_ISLNK(st.st_mode)) {
        const bool lose = existing == Existing::ask &&
                          ws_message_box(owner, "OK to Lose Existing Log Data?", "ZEM", MB_YESNO | MB_ICONQUESTION) ==
                              MBID_YES;
        // The superuser may write to any file, but a log the user made
        // read-only is left alone all the same.
        if (st.st_mode & kAnyWrite)
            fd = open(name, kOpenFlags | (lose ? O_TRUNC : O_APPEND));
    }
    if (fd < 0) {
        ws_message_box(owner, "Unable to Open Log File!", "ZEM", MB_OK | MB_WARNING);
        return 0;
    }
    session_log.fd = fd;
    session_log.log_on = true;
    return 1;
}

// Whether every byte was taken. A write that takes nothing, a full disk
// included, ends the log: what follows could not be logged in order.
bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// A file that cannot be synced at all (a device) has lost nothing by it.
bool sync_log(int fd)
{
    return fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// Writes what waits, and syncs when asked or when due; false when the log
// has lost data.
bool commit(bool sync_now)
{
    if (!write_all(session_log.fd, session_log.pending))
        return false;
    session_log.pending.clear();
    if (!session_log.unsynced || !(sync_now || deadline_passed(clock_ms(), session_log.sync_at)))
        return true;
    session_log.unsynced = false;
    return sync_log(session_log.fd);
}

void close_log()
{
    close(session_log.fd);
    session_log.fd = -1;
    session_log.log_on = false;
    session_log.pending.clear();
    session_log.unsynced = false;
}

// Closed at once and reported from the window's tick, so the box never
// opens in the middle of host input.
void lose_log()
{
    session_log.lost = true;
    close_log();
}

}  // namespace

int log_start(Hwnd owner)
{
    return open_log(owner, Existing::ask);
}

int log_continue(Hwnd owner)
{
    return open_log(owner, Existing::keep);
}

void log_stop()
{
    if (!session_log.log_on)
        return;
    if (commit(true))
        close_log();
    else
        lose_log();
}

void log_write(const std::uint8_t* bytes, int count)
{
    if (!session_log.log_on)
        return;
    if (!session_log.unsynced) {
        session_log.unsynced = true;
        session_log.sync_at = clock_ms() + kLogSyncMs;
    }
    session_log.pending.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
    // The window's tick writes the rest; this is for input that comes
    // faster than ticks, or while a command has stopped them.
    const bool due = session_log.pending.size() >= kLogBufferBytes || deadline_passed(clock_ms(), session_log.sync_at);
    if (due && !commit(false))
        lose_log();
}

void log_service(Hwnd window)
{
    if (session_log.log_on && !commit(false))
        lose_log();
    if (!session_log.lost)
        return;
    // Cleared first: the box runs the loop, and its ticks come here again.
    session_log.lost = false;
    ws_set_menu_check(ws_frame_of(window), IDM_LOG_FILE, false);
    ws_message_box(window, "Error Writing Log File!", "ZEM", MB_OK | MB_WARNING);
}

}  // namespace zem
