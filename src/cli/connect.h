// zem-cli connect: opens the line, talks to it for a while as the terminal
// window does, and shows the screen.
#pragma once

namespace zem {

// argv[0] is the subcommand's name. Returns the exit status.
int connect_main(int argc, char** argv);

}  // namespace zem
