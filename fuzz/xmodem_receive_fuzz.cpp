// The XMODEM receiver against any sender: the far end's stream (see
// far_end.h) after one byte choosing CRC-16 (bit 0). Whatever comes, the
// run ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "far_end.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/xmodem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1 || !fuzz::start_far_end_run())
        return 0;
    const int mode = (data[0] & 1) ? kXmodemCrc : 0;
    std::FILE* file = std::fopen((fuzz::scratch_directory() + "/xmodem.tmp").c_str(), "wb");
    fuzz::require(file != nullptr, "cannot make the file to receive into");
    {
        fuzz::FarEnd far_end(fuzz::parse_far_end_input(data + 1, size - 1), [] { transfer.transfer_abort = true; });
        test::run_in_dialog([&](Hwnd d) {
            // The line as the dialog sets it up for the transfer.
            transfer_line_setup(d);
            xmodem_receive(d, file, mode);
        });
    }
    std::fclose(file);
    return 0;
}
