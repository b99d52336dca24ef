#include "transfer/transfer_flags.h"

namespace zem {

TransferFlags transfer;

}  // namespace zem
