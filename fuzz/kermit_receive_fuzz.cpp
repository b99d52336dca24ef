// The Kermit receiver against any sender: the far end's stream (see
// far_end.h) after one byte choosing text (bit 0) and Get (bit 1); whatever
// comes, the run ends and every file it made is inside the target folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "far_end.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1 || !fuzz::start_far_end_run())
        return 0;
    const bool text = data[0] & 1;
    const bool get = data[0] & 2;
    const std::string dir = fuzz::scratch_directory();
    fuzz::FarEnd far_end(fuzz::parse_far_end_input(data + 1, size - 1), [] { transfer.transfer_abort = true; });
    const int op = get ? (text ? kKermitGetText : kKermitGetBinary) : (text ? kKermitReceiveText : kKermitReceiveBinary);
    test::run_in_dialog([&](Hwnd d) { kermit_transfer(d, op, dir.c_str(), get ? "*.txt" : nullptr); });
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        fuzz::require(entry.is_regular_file(), "a receive made something other than a file");
    return 0;
}
