// Host input under any configuration and any split into pieces: the cursor,
// the scrolling region and the dispatcher's counts must stay in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/reports.h"
#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"
#include "emulator/user_keys.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"

namespace zem {
namespace {

// The first byte: bits 0-1 terminal type, bit 2 IBM charset, bit 3 wrap,
// bit 4 132 columns.
constexpr std::int16_t kTerminals[4] = {kVt52, kVt100, kVt220, kVt220};

void start_terminal(std::uint8_t config)
{
    printer_close();
    printer = {};
    printer_capture_in_memory();
    headless_ws = {};
    settings = {};
    settings.terminal = kTerminals[config & 3];
    settings.charset = (config & 4) ? kCharsetIbm : kCharsetDec;
    settings.wrap = (config & 8) != 0;
    term = {};
    vio = {};
    host = {};
    parsed = {};
    replies = {};
    user_keys = {};
    init_screen();
    if (config & 16)
        set_column_mode(true);
}

// Piece lengths: below 0x80 one to 128 bytes, to split sequences anywhere;
// above, multiples of 8 up to the window's 1024.
std::size_t piece_length(std::uint8_t b)
{
    return b < 0x80 ? b + 1u : (b - 0x7Fu) * 8u;
}

void check_invariants()
{
    bool ok = term.cursor_row >= 0 && term.cursor_row < kRows && term.cursor_col >= 0 &&
              term.cursor_col < term.line_length && term.top_margin >= 0 &&
              term.top_margin < term.bottom_margin && term.bottom_margin < kRows &&
              host.esc_count >= 0 && host.esc_count <= kEscBufferSize && host.dcs_count >= 0 &&
              host.dcs_count <= kDcsBufferSize;
    if (!ok)
        __builtin_trap();
}

}  // namespace
}  // namespace zem

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size == 0)
        return 0;
    start_terminal(data[0]);
    std::size_t at = 1;
    while (at < size) {
        std::size_t length = piece_length(data[at]);
        ++at;
        std::size_t n = std::min(length, size - at);
        host_input(kNoWindow, data + at, int(n));
        at += n;
        headless_ws.beeps.clear();
        headless_ws.boxes.clear();
        headless_ws.fills.clear();
        printer.printer_capture.clear();
        check_invariants();
    }
    return 0;
}
