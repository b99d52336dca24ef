// The ZMODEM receiver against any sender: the far end's stream (see
// far_end.h) after one byte choosing text (bit 0) and whether a file there
// is asked about or kept (bit 1). Whatever comes, the run ends and what it
// made in the target folder are files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "far_end.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/zmodem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1 || !fuzz::start_far_end_run())
        return 0;
    const int text = data[0] & 1;
    const ExistingFiles existing = (data[0] & 2) ? ExistingFiles::keep : ExistingFiles::ask;
    const std::string dir = fuzz::scratch_directory();
    fuzz::FarEnd far_end(fuzz::parse_far_end_input(data + 1, size - 1), [] { transfer.transfer_abort = true; });
    test::run_in_dialog([&](Hwnd d) {
        // The line as the dialog sets it up for the transfer.
        transfer_line_setup(d);
        zmodem_receive(d, dir.c_str(), text, existing);
    });
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        fuzz::require(entry.is_regular_file(), "a receive made something other than a file");
    return 0;
}
