// zem-cli replay: renders a byte stream as the terminal shows it.
#pragma once

namespace zem {

// Exit status of a tool given a bad option or a file it cannot read.
constexpr int kExitUsage = 2;

// argv[0] is the subcommand's name. Returns the exit status.
int replay_main(int argc, char** argv);

}  // namespace zem
