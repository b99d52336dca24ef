// zem-cli dial: runs Modem Dial on the configured line, then menu commands,
// and reports the events of the dial and the screen.
#pragma once

namespace zem {

// argv[0] is the subcommand's name. Returns the exit status.
int dial_main(int argc, char** argv);

}  // namespace zem
