#include "dialer/dialer_flags.h"

namespace zem {

DialerFlags dialer;

}  // namespace zem
