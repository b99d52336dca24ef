// VT52 mode: the escape sequences of a VT52.
#pragma once

namespace zem {

void execute_vt52();

}  // namespace zem
