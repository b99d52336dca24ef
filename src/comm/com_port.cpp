#include "comm/com_port.h"

namespace zem {

ComPortState com;

}  // namespace zem
