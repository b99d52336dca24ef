// Host input under any configuration, with a line open for the replies: fed
// in the window's blocks and fed a byte at a time, the stream must leave the
// same screen, send the same replies and print the same bytes; after every
// call the cursor, the scrolling region and the dispatcher's counts must be
// in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"
#include "support/records.h"

namespace zem {
namespace {

// The first byte: bits 0-1 terminal type, bit 2 IBM charset, bit 3 wrap,
// bit 4 132 columns.
constexpr std::int16_t kTerminals[4] = {kVt52, kVt100, kVt220, kVt220};

void start_terminal(std::uint8_t config)
{
    ws_terminate();
    test::reset_records();
    headless_ws = {};
    ws_initialize();
    printer_capture_in_memory();
    settings.terminal = kTerminals[config & 3];
    settings.charset = (config & 4) ? kCharsetIbm : kCharsetDec;
    settings.wrap = (config & 8) != 0;
    com.device_specs[0] = "mem:";
    if (com_open(kNoWindow) != 1)
        std::abort();
    init_screen();
    if (config & 16)
        set_column_mode(true);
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

// What a stream leaves behind that the user or the host can see.
struct Outcome {
    std::string cells;  // every cell of the screen rows, top to bottom
    std::string line_attrs;
    int cursor_row = 0, cursor_col = 0;
    int shown_row = 0, shown_col = 0;
    bool pending_wrap = false;
    int top_margin = 0, bottom_margin = 0;
    int esc_count = 0, dcs_count = 0;
    bool dcs_active = false;
    std::string replies;
    std::string printed;
    std::size_t beeps = 0;
};

// Feeds the stream in blocks of at most block bytes. The window's lists of
// beeps, boxes and fills are emptied after each call, so that a long stream
// does not grow them; beeps are counted.
Outcome run(std::uint8_t config, const std::uint8_t* stream, std::size_t size, std::size_t block)
{
    start_terminal(config);
    Outcome out;
    for (std::size_t at = 0; at < size; at += block) {
        host_input(kNoWindow, stream + at, int(std::min(block, size - at)));
        out.beeps += headless_ws.beeps.size();
        headless_ws.beeps.clear();
        headless_ws.boxes.clear();
        headless_ws.fills.clear();
        check_invariants();
    }
    for (int r = 0; r < kRows; ++r)
        out.cells.append(reinterpret_cast<const char*>(vio_row(r)), kCols * sizeof(ScreenCell));
    out.line_attrs.assign(reinterpret_cast<const char*>(term.line_attr), kRows);
    out.cursor_row = term.cursor_row;
    out.cursor_col = term.cursor_col;
    out.shown_row = vio.cursor_row;
    out.shown_col = vio.cursor_col;
    out.pending_wrap = term.pending_wrap;
    out.top_margin = term.top_margin;
    out.bottom_margin = term.bottom_margin;
    out.esc_count = host.esc_count;
    out.dcs_count = host.dcs_count;
    out.dcs_active = host.dcs_active;
    out.replies = mem_line.from_terminal;
    out.printed = printer.printer_capture;
    return out;
}

void expect_same(bool same, const char* what)
{
    if (same)
        return;
    std::fprintf(stderr, "host_input_fuzz: %s differs when the stream is fed a byte at a time\n", what);
    std::abort();
}

void compare(const Outcome& whole, const Outcome& bytewise)
{
    expect_same(whole.cells == bytewise.cells, "the screen");
    expect_same(whole.line_attrs == bytewise.line_attrs, "a line size");
    expect_same(whole.cursor_row == bytewise.cursor_row && whole.cursor_col == bytewise.cursor_col &&
                    whole.shown_row == bytewise.shown_row && whole.shown_col == bytewise.shown_col &&
                    whole.pending_wrap == bytewise.pending_wrap,
                "the cursor");
    expect_same(whole.top_margin == bytewise.top_margin && whole.bottom_margin == bytewise.bottom_margin,
                "the scrolling region");
    expect_same(whole.esc_count == bytewise.esc_count && whole.dcs_count == bytewise.dcs_count &&
                    whole.dcs_active == bytewise.dcs_active,
                "the sequence being collected");
    expect_same(whole.replies == bytewise.replies, "what was sent to the host");
    expect_same(whole.printed == bytewise.printed, "what was printed");
    expect_same(whole.beeps == bytewise.beeps, "the number of beeps");
}

}  // namespace
}  // namespace zem

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size == 0)
        return 0;
    const std::uint8_t config = data[0];
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    Outcome whole = run(config, stream, length, kMaxRead);
    Outcome bytewise = run(config, stream, length, 1);
    compare(whole, bytewise);
    return 0;
}
