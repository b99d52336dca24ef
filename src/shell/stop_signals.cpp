#include "shell/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "comm/clock.h"
#include "shell/ws.h"

namespace zem {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

struct StopSignals {
    int read_end = -1;
    int write_end = -1;
    volatile sig_atomic_t signal = 0;
};

StopSignals stop_signals;

void on_stop_signal(int number)
{
    stop_signals.signal = number;
    // The pipe is non-blocking: a full one has woken the loop already.
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(stop_signals.write_end, &byte, 1);
    errno = saved;
}

}  // namespace

void catch_stop_signals()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // the signals keep their default: the program still ends
    stop_signals.read_end = ends[0];
    stop_signals.write_end = ends[1];
    clock_state.stop_descriptor = ends[0];
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int number : kStopSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int number : kStopSignals)
        sigaction(number, &action, nullptr);
}

int stop_signal_descriptor()
{
    return stop_signals.read_end;
}

void take_stop_signal()
{
    if (stop_signals.read_end < 0)
        return;
    char bytes[16];
    bool came = false;
    while (read(stop_signals.read_end, bytes, sizeof bytes) > 0)
        came = true;
    // Every wait stops for the quit; a transfer's reader takes it as the
    // user's Cancel, so the far end is told.
    if (came)
        ws_post_msg(kNoWindow, WM_QUIT);
}

int end_by_stop_signal(int status)
{
    const int number = stop_signals.signal;
    if (number == 0)
        return status;
    std::fflush(nullptr);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    raise(number);
    return status;
}

}  // namespace zem
