#include "comm/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/clock.h"
#include "config/settings.h"

namespace zem {

SessionLog session_log;

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// Never through a link at the log's name; and a FIFO nobody reads fails a
// write instead of holding the writer forever.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// What the window thread and the writer share; everything else of the log
// is the window thread's alone.
struct LogWriter {
    std::mutex lock;
    std::condition_variable wake;
    std::string queue;      // handed over, not written yet
    bool stopping = false;  // write the rest, sync and end
    bool failed = false;    // a write or a sync failed: the writer has ended
    int fd = -1;
    std::thread thread;
};

std::unique_ptr<LogWriter> log_writer;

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

// The writer's own clock: the program's may be a test's simulation.
void write_and_sync(LogWriter& w)
{
    using Clock = std::chrono::steady_clock;
    std::string batch;
    bool unsynced = false;
    Clock::time_point sync_at;
    std::unique_lock hold(w.lock);
    for (;;) {
        const auto ready = [&w] { return !w.queue.empty() || w.stopping; };
        if (unsynced)
            w.wake.wait_until(hold, sync_at, ready);
        else
            w.wake.wait(hold, ready);
        batch.swap(w.queue);
        const bool stopping = w.stopping;
        hold.unlock();
        bool ok = write_all(w.fd, batch);
        if (!batch.empty() && !unsynced) {
            unsynced = true;
            sync_at = Clock::now() + std::chrono::milliseconds(kLogSyncMs);
        }
        batch.clear();
        if (ok && unsynced && (stopping || Clock::now() >= sync_at)) {
            unsynced = false;
            ok = sync_log(w.fd);
        }
        hold.lock();
        if (!ok)
            w.failed = true;
        if (!ok || (stopping && w.queue.empty()))
            return;
    }
}

// Gives the writer what waits; false when the log has failed.
bool hand_over()
{
    LogWriter& w = *log_writer;
    {
        std::lock_guard hold(w.lock);
        if (w.failed || w.queue.size() + session_log.pending.size() > kLogBacklogLimit)
            return false;
        if (session_log.pending.empty())
            return true;  // an idle log does not wake the writer
        if (w.queue.empty())
            w.queue.swap(session_log.pending);
        else
            w.queue += session_log.pending;
    }
    w.wake.notify_one();
    session_log.pending.clear();
    return true;
}

// Lets the writer finish what it was given; whether all of it reached the file.
bool stop_writer()
{
    LogWriter& w = *log_writer;
    {
        std::lock_guard hold(w.lock);
        w.stopping = true;
    }
    w.wake.notify_one();
    w.thread.join();
    const bool ok = !w.failed;
    log_writer.reset();
    return ok;
}

// Lets the writer finish and closes the file. A log that lost data is
// reported later, from the window's tick, so the box never opens in the
// middle of host input.
void end_log(bool handed_over)
{
    const bool written = stop_writer() && handed_over;
    close(session_log.fd);
    session_log.fd = -1;
    session_log.log_on = false;
    session_log.pending.clear();
    if (!written)
        session_log.lost = true;
}

// "2027-01-01 12:34:56.789 ": local time to the millisecond.
void append_time(std::string& out, std::int64_t wall_ms)
{
    const std::time_t seconds = std::time_t(wall_ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d ", int(wall_ms % 1000));
    out += text;
}

// Each line after the time of its first byte; LF ends a line, so a CR LF
// pair is one end and a lone CR none.
void append_stamped(const std::uint8_t* bytes, int count)
{
    std::string& out = session_log.pending;
    const std::int64_t now = wall_clock_ms();
    int i = 0;
    while (i < count) {
        if (!session_log.mid_line)
            append_time(out, now);
        const void* lf = std::memchr(bytes + i, '\n', std::size_t(count - i));
        const int end = lf ? int(static_cast<const std::uint8_t*>(lf) - bytes) + 1 : count;
        out.append(reinterpret_cast<const char*>(bytes + i), std::size_t(end - i));
        session_log.mid_line = lf == nullptr;
        i = end;
    }
}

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
    log_writer = std::make_unique<LogWriter>();
    log_writer->fd = fd;
    log_writer->thread = std::thread(write_and_sync, std::ref(*log_writer));
    session_log.fd = fd;
    session_log.log_on = true;
    session_log.mid_line = false;
    return 1;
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
    end_log(hand_over());
}

void log_write(const std::uint8_t* bytes, int count)
{
    if (!session_log.log_on)
        return;
    if (session_log.pending.empty())
        session_log.hand_over_at = clock_ms() + kLogSyncMs;
    if (settings.log_timestamps)
        append_stamped(bytes, count);
    else
        session_log.pending.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
    // The window's tick hands over the rest; this is for input that comes
    // faster than ticks, or while a command has stopped them.
    const bool due = session_log.pending.size() >= kLogBufferBytes ||
                     deadline_passed(clock_ms(), session_log.hand_over_at);
    if (due && !hand_over())
        end_log(false);
}

bool log_service()
{
    if (session_log.log_on && !hand_over())
        end_log(false);
    // Cleared before the box: the box runs the loop, and its ticks come here again.
    const bool lost = session_log.lost;
    session_log.lost = false;
    return lost;
}

void log_report_loss(Hwnd window)
{
    ws_message_box(window, "Error Writing Log File!", "ZEM", MB_OK | MB_WARNING);
}

}  // namespace zem
