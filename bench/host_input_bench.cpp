// Host input throughput of the engine beside libvterm's parser and screen
// layer, both fed the same streams in the terminal window's piece size.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"
#include "streams.h"

namespace zem::bench {
namespace {

constexpr std::size_t kPiece = 1024;  // what one timer tick of the window reads at most

// Cuts by count alone, so an escape sequence or a UTF-8 character may be split between two calls
// and the receiver must carry its state over. 2500 bytes arrive as 1024, 1024 and 452; an empty
// string makes no call.
template <typename Feed>
void feed_in_pieces(const std::string& bytes, Feed feed)
{
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
        feed(bytes.data() + at, std::min(kPiece, bytes.size() - at));
}

// The engine's state is global, so each benchmark clears what the one before it left; init_screen
// runs last, on the emptied structures.
void start_terminal()
{
    printer_close();
    printer = {};
    // Comes after the assignment to printer, which would otherwise overwrite the capture it sets
    // up.
    printer_capture_in_memory();
    headless_ws = {};
    settings = {};
    term = {};
    vio = {};
    host = {};
    init_screen();
}

void zem(benchmark::State& state, StreamKind kind)
{
    const std::string& bytes = stream(kind);
    start_terminal();
    // Must follow start_terminal, which resets settings.
    if (kind == StreamKind::utf8_text)
        settings.charset = kCharsetUtf8;
    // The terminal is not reset between iterations: each pass starts from the screen the last one
    // left.
    for (auto _ : state) {
        feed_in_pieces(bytes, [](const char* piece, std::size_t n) {
            host_input(kNoWindow, reinterpret_cast<const std::uint8_t*>(piece), int(n));
            // Emptied after every piece, within the measured time, so that these records do not
            // grow with the number of iterations.
            headless_ws.beeps.clear();
            headless_ws.boxes.clear();
            printer.printer_capture.clear();
        });
        benchmark::DoNotOptimize(vio.cells);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

// Set-up and release stay outside the measured loop. UTF-8 decoding is on for every stream here,
// while zem turns it on for utf8_text alone.
void libvterm(benchmark::State& state, StreamKind kind)
{
    const std::string& bytes = stream(kind);
    VTerm* vt = vterm_new(kRows, kNarrowCols);
    vterm_set_utf8(vt, 1);
    // Obtaining the screen attaches the screen layer, so that input updates cells as well as being
    // parsed.
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        feed_in_pieces(bytes, [vt](const char* piece, std::size_t n) {
            vterm_input_write(vt, piece, n);
        });
        benchmark::ClobberMemory();
    }
    vterm_free(vt);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

// The middle argument only names the run, as in zem/plain_text; the last one selects the stream.
BENCHMARK_CAPTURE(zem, plain_text, StreamKind::plain_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libvterm, plain_text, StreamKind::plain_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zem, colour_text, StreamKind::colour_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libvterm, colour_text, StreamKind::colour_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zem, cursor_text, StreamKind::cursor_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libvterm, cursor_text, StreamKind::cursor_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zem, mixed_text, StreamKind::mixed_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libvterm, mixed_text, StreamKind::mixed_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zem, utf8_text, StreamKind::utf8_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libvterm, utf8_text, StreamKind::utf8_text)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zem::bench
