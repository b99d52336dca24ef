#include "emulator/terminal_state.h"

namespace zem {

TerminalState term;

}  // namespace zem
