// What the scrollback history costs: the heap it takes once 10 000 lines
// have scrolled off the top, as the lines of the plain and colour streams
// and as rows of the screen's full width with no blank at their end, a new
// colour in every cell (the worst a line can be). Each run feeds the
// stream until the ring is full and a few hundred lines more, so the lines
// it overwrites are counted too. history/rows_132 keeps such worst rows
// 132 cells wide, as a 132-column screen leaves them.
//   history_bytes   the heap the kept lines take, counted by the history
//   heap_bytes      what the C library's heap grew by meanwhile
//   limit_ratio     heap_bytes over the 20 MB the history may take
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/settings.h"
#include "emulator/history.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"
#include "streams.h"

namespace zem::bench {
namespace {

constexpr int kLines = 10000;
constexpr double kLimitBytes = 20e6;
constexpr std::size_t kPiece = 1024;

void start_terminal()
{
    headless_ws = {};
    settings = {};
    term = {};
    vio = {};
    host = {};
    history = {};
    init_screen();
}

// Full rows, every cell in another colour, each ending CR LF.
const std::string& full_rows()
{
    static const std::string rows = [] {
        std::string text;
        for (int line = 0; line < kLines + 500; ++line) {
            for (int col = 0; col < kCols; ++col)
                text += "\x1b[3" + std::to_string((line + col) % 8) + "m" + char('!' + (line + col) % 90);
            text += "\r\n";
        }
        return text;
    }();
    return rows;
}

void feed_until_full(const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size() && history.kept < kLines + 300; at += kPiece) {
        const std::size_t n = std::min(kPiece, bytes.size() - at);
        host_input(kNoWindow, reinterpret_cast<const std::uint8_t*>(bytes.data() + at), int(n));
        headless_ws.beeps.clear();
    }
}

void history_memory(benchmark::State& state, const std::string& bytes)
{
    std::size_t heap = 0;
    for (auto _ : state) {
        start_terminal();
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        feed_until_full(bytes);
        heap = mallinfo2().uordblks - before;
    }
    if (history.count != kLines) {
        state.SkipWithError("the stream did not fill the history");
        return;
    }
    state.counters["history_bytes"] = double(history_bytes());
    state.counters["heap_bytes"] = double(heap);
    state.counters["limit_ratio"] = double(heap) / kLimitBytes;
    history = {};
}

void BM_plain_text(benchmark::State& state)
{
    history_memory(state, stream(StreamKind::plain_text));
}

void BM_colour_text(benchmark::State& state)
{
    history_memory(state, stream(StreamKind::colour_text));
}

void BM_full_rows(benchmark::State& state)
{
    history_memory(state, full_rows());
}

// Rows handed to the history as the scroll hands them, 132 cells each.
void BM_rows_132(benchmark::State& state)
{
    constexpr int kWide = 132;
    std::size_t heap = 0;
    for (auto _ : state) {
        start_terminal();
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        ScreenCell row[kWide];
        for (int line = 0; line < kLines + 300; ++line) {
            for (int col = 0; col < kWide; ++col)
                row[col] = {std::uint8_t('!' + (line + col) % 90), std::uint8_t((line + col) % 8), 0, 0};
            history_keep(row, kWide, 0);
        }
        heap = mallinfo2().uordblks - before;
    }
    state.counters["history_bytes"] = double(history_bytes());
    state.counters["heap_bytes"] = double(heap);
    state.counters["limit_ratio"] = double(heap) / kLimitBytes;
    history = {};
}

BENCHMARK(BM_plain_text)->Name("history/plain_text")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_colour_text)->Name("history/colour_text")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_full_rows)->Name("history/full_rows")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_rows_132)->Name("history/rows_132")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zem::bench
