// The selectors the Transfer menu sets, the flag a transfer dialog raises to
// stop the protocol that runs inside it, and the fields it shows progress in.
#pragma once

#include <cstdint>

namespace zem {

// Values of `transfer_protocol`.
constexpr int kProtocolKermit = 0;
constexpr int kProtocolXmodem = 1;
constexpr int kProtocolZmodem = 3;
constexpr int kProtocolKermitGet = 4;
constexpr int kProtocolText = 6;  // Send Text File
constexpr int kProtocolYmodem = 5;

// Progress fields of the transfer dialogs, written by the protocols.
constexpr int kFieldFileName = 2103;
constexpr int kFieldBytes = 2105;
constexpr int kFieldPercent = 2107;
constexpr int kFieldMessage = 2109;

struct TransferFlags {
    int transfer_protocol = kProtocolKermit;
    int transfer_receive = 0;  // 0 PC to host, 1 host to PC
    bool transfer_abort = false;
};

extern TransferFlags transfer;

// Share of a file done, 0 to 100; the counts may pass 4 GB.
inline int transfer_percent(std::int64_t done, std::int64_t size)
{
    if (size <= 0 || done <= 0)
        return 0;
    return done >= size ? 100 : int(done * 100 / size);
}

}  // namespace zem
