// The selectors the Transfer menu sets and the flag a transfer dialog raises
// to stop the protocol that runs inside it.
#pragma once

namespace zem {

// Values of `transfer_protocol`.
constexpr int kProtocolKermit = 0;
constexpr int kProtocolXmodem = 1;
constexpr int kProtocolZmodem = 3;
constexpr int kProtocolKermitGet = 4;

struct TransferFlags {
    int transfer_protocol = kProtocolKermit;
    int transfer_receive = 0;  // 0 PC to host, 1 host to PC
    bool transfer_abort = false;
};

extern TransferFlags transfer;

}  // namespace zem
