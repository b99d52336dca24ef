// The ZMODEM sender against any receiver: the far end's stream (see
// far_end.h); the files to send are made for each run. Whatever comes, the
// run ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "far_end.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/zmodem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (!fuzz::start_far_end_run())
        return 0;
    const std::string list = fuzz::files_to_send();
    fuzz::FarEnd far_end(fuzz::parse_far_end_input(data, size), [] { transfer.transfer_abort = true; });
    test::run_in_dialog([&](Hwnd d) {
        // The line as the dialog sets it up for the transfer.
        transfer_line_setup(d);
        zmodem_send(d, list.c_str());
    });
    return 0;
}
