#include "comm/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem {

SessionLog session_log;

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

int log_start(Hwnd owner)
{
    struct stat st;
    int fd;
    if (stat(kLogFileName, &st) == 0) {
        bool lose = ws_message_box(owner, "OK to Lose Existing Log Data?", "ZEM",
                                   MB_YESNO | MB_ICONQUESTION) == MBID_YES;
        // The superuser may write to any file, but a log the user made
        // read-only is left alone all the same.
        fd = (st.st_mode & kAnyWrite) == 0
                 ? -1
                 : open(kLogFileName, O_RDWR | O_CLOEXEC | (lose ? O_TRUNC : O_APPEND));
    } else {
        fd = open(kLogFileName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        ws_message_box(owner, "Unable to Open Log File!", "ZEM", MB_OK | MB_WARNING);
        return 0;
    }
    session_log.fd = fd;
    session_log.log_on = true;
    return 1;
}

void log_stop()
{
    if (session_log.fd >= 0)
        close(session_log.fd);
    session_log = {};
}

void log_write(const std::uint8_t* bytes, int count)
{
    if (!session_log.log_on)
        return;
    // Committed at once, so a crash or a power cut loses nothing received.
    if (write(session_log.fd, bytes, std::size_t(count)) >= 0)
        fdatasync(session_log.fd);
}

}  // namespace zem
