// zem: the terminal in a Qt window.
#include <cstdio>

#include "shell/command_line.h"
#include "shell/startup.h"
#include "shell/stop_signals.h"

int main(int argc, char** argv)
{
    zem::StartOptions options;
    if (int status = zem::take_command_line(argc, argv, options, stdout, stderr); status >= 0)
        return status;
    // Before the window system starts, so that its waits watch for them.
    zem::catch_stop_signals();
    return zem::end_by_stop_signal(zem::zem_main(options));
}
