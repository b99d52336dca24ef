// zem-cli replay: renders a byte stream as the terminal shows it.
#pragma once

namespace zem {

// argv[0] is the subcommand's name. Returns the exit status.
int replay_main(int argc, char** argv);

}  // namespace zem
