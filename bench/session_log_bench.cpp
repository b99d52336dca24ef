// What the session log costs host input: the same stream through host_input
// with the log off and on, the log a real file in a fresh directory, written
// and synced to disk as the window does it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "comm/session_log.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/ws_headless.h"
#include "streams.h"

namespace zem::bench {
namespace {

constexpr std::size_t kPiece = 1024;  // what one read of the window's poll takes in these streams

void start_terminal()
{
    headless_ws = {};
    settings = {};
    term = {};
    vio = {};
    host = {};
    session_log = {};
    init_screen();
}

void feed_stream(const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, bytes.size() - at);
        host_input(kNoWindow, reinterpret_cast<const std::uint8_t*>(bytes.data() + at), int(n));
        headless_ws.beeps.clear();
    }
}

void host_input_log(benchmark::State& state, StreamKind kind, bool log)
{
    const std::string& bytes = stream(kind);
    start_terminal();
    char dir[] = "/tmp/zem-log-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no directory for the log");
        return;
    }
    session_log.file_name = std::string(dir) + "/" + kLogFileName;
    if (log && log_start(kNoWindow) != 1) {
        state.SkipWithError("the log did not start");
        return;
    }
    for (auto _ : state) {
        feed_stream(bytes);
        benchmark::DoNotOptimize(vio.cells);
    }
    const bool logged_all = !log || session_log.log_on;
    log_stop();
    if (log && std::filesystem::file_size(session_log.file_name) != state.iterations() * bytes.size())
        state.SkipWithError("the log does not hold every byte");
    else if (!logged_all)
        state.SkipWithError("the log ended early");
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

BENCHMARK_CAPTURE(host_input_log, plain_text/log_off, StreamKind::plain_text, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(host_input_log, plain_text/log_on, StreamKind::plain_text, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(host_input_log, colour_text/log_off, StreamKind::colour_text, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(host_input_log, colour_text/log_on, StreamKind::colour_text, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zem::bench
