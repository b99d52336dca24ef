// SIGTERM, SIGHUP and SIGINT end the program as File Exit does, without a
// question: every loop under way is left through a quit, and the clean-up
// after the main loop gives the line back as it was found.
#pragma once

namespace zem {

// From now on the stop signals only note themselves and wake the waits:
// the handler writes to a pipe that every wait of the loop also watches.
void catch_stop_signals();

// The read end of the pipe, for a backend that waits on its own (-1: none).
int stop_signal_descriptor();

// Called as the loop looks for messages: a stop signal that came since the
// last look queues a quit, which ends every loop outward.
void take_stop_signal();

// The end of a program that caught the stop signals, once it has cleaned
// up: a signal that came ends the process by that signal, its output
// written, so the caller sees how it ended; otherwise returns status.
int end_by_stop_signal(int status);

}  // namespace zem
