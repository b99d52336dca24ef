// The Kermit sender against any receiver: the far end's stream (see
// far_end.h) after one byte choosing text (bit 0); the files to send are
// made for each run. Whatever comes, the run ends.
#include <cstddef>
#include <cstdint>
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
    const int op = (data[0] & 1) ? kKermitSendText : kKermitSendBinary;
    const std::string list = fuzz::files_to_send();
    fuzz::FarEnd far_end(fuzz::parse_far_end_input(data + 1, size - 1), [] { transfer.transfer_abort = true; });
    test::run_in_dialog([&](Hwnd d) { kermit_transfer(d, op, nullptr, list.c_str()); });
    return 0;
}
