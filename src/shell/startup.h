// The program's main routine: start-up, the message loop and shutdown.
#pragma once

namespace zem {

// Runs the program on the linked window-system backend until the window is
// closed; returns the exit status (0).
int zem_main();

}  // namespace zem
