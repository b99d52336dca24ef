// The ZMODEM frame reader on any stream: headers and data subpackets read
// as a receiver or a sender reads them, from the far end's stream (see
// far_end.h) after one byte: bits 0-1 the room given for a subpacket (16,
// 256, 1024 or 8192 bytes). A subpacket never fills more than the room
// given, the intake stays within its buffer, and the reading ends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "far_end.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/zmodem_frame.h"

namespace {

constexpr int kRooms[4] = {16, 256, 1024, 8192};
constexpr int kMaxFrames = 4096;

bool carries_data(int type)
{
    using namespace zem;
    return type == ZDATA || type == ZFILE || type == ZCOMMAND || type == ZSINIT;
}

void check_intake(const zem::ZmSession& zs)
{
    zem::fuzz::require(zs.input_at >= 0 && zs.input_at <= zs.input_end && zs.input_end <= zem::kZmInputSize,
                       "the intake left its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1 || !fuzz::start_far_end_run())
        return 0;
    const int room = kRooms[data[0] & 3];
    fuzz::FarEnd far_end(fuzz::parse_far_end_input(data + 1, size - 1), [] { transfer.transfer_abort = true; });
    transfer_line_setup(kNoWindow);
    ZmSession zs;
    zs.rx_timeout = 10;
    // Room past what is given, so that an overrun shows as a count.
    std::vector<std::uint8_t> buffer(std::size_t(room) + 64);
    for (int frames = 0; frames < kMaxFrames; ++frames) {
        std::uint8_t header[4];
        const int type = zgethdr(zs, header);
        check_intake(zs);
        if (type < 0)
            break;
        if (zs.rx_frame == ZHEX || !carries_data(type))
            continue;
        for (int subpackets = 0; subpackets < kMaxFrames; ++subpackets) {
            const int end = zrdata(zs, buffer.data(), room);
            check_intake(zs);
            fuzz::require(zs.rx_count >= 0 && zs.rx_count <= room, "a subpacket overran its room");
            if (end < GOTCRCE || end > GOTCRCW || end == GOTCRCE || end == GOTCRCW)
                break;
        }
    }
    return 0;
}
