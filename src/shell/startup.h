// The program's main routine: start-up, the message loop and shutdown.
#pragma once

#include "shell/command_line.h"

namespace zem {

// Runs the program on the linked window-system backend until the window is
// closed; returns the exit status: 0, kExitLineNeverOpened when no line
// opened the whole run, kExitBadOption when a configuration named on the
// command line cannot be read (told on standard error, before any window).
int zem_main(const StartOptions& options = {});

}  // namespace zem
