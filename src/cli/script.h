// zem-cli script: runs a login script on the line as the Login command does.
#pragma once

namespace zem {

// argv[0] is the subcommand's name. Returns the exit status.
int script_main(int argc, char** argv);

}  // namespace zem
