// Kermit transfer speed over a pseudo-terminal: ZEM sending to `kermit -r`
// and receiving from `kermit -s`, beside C-Kermit sending to C-Kermit on the
// same kind of line with their default settings. The time is the transfer's:
// ours from the start of the operation (the host program starting included)
// to its end, C-Kermit's as it reports it; neither counts the host program's
// pause before it exits.
//
// Into a board's boot loader: U-Boot's loadb under qemu, which takes only
// packets with every control prefixed, from `zem-cli send` with its defaults
// and from C-Kermit with `set prefixing all`, a 1 MB file of random bytes
// each, timed as a user sees it (the program's start included); the board's
// crc32 checks every load.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "comm/com_port.h"
#include "support/uboot_board.h"
#include "shell/ws.h"
#include "transfer/kermit_transfer.h"

namespace zem::bench {
namespace {

constexpr std::size_t kFileSize = 5'000'000;
constexpr int kHostEndQuarters = 40;
constexpr std::chrono::milliseconds kQuarter{250};

// A scratch directory with the file to move, made once for the run.
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        char name[] = "/tmp/zem-bench-XXXXXX";
        dir = mkdtemp(name);
        std::mt19937 gen(11);
        std::string data(kFileSize, '\0');
        for (char& c : data)
            c = char(gen() & 0xFF);
        std::ofstream(dir / "file.bin", std::ios::binary) << data;
        std::ofstream(dir / "list") << (dir / "file.bin").string() << "\n";
        std::filesystem::create_directory(dir / "in");
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

Scratch scratch;

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Processor seconds of this process and of its ended children so far.
struct Cpu {
    double self = 0;
    double children = 0;
};

Cpu cpu_now()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return {seconds(self.ru_utime) + seconds(self.ru_stime), seconds(children.ru_utime) + seconds(children.ru_stime)};
}

enum class Side { zem_sends, zem_receives, neither };

// Throughput, and the processor time per byte of each side.
void report(benchmark::State& state, const Cpu& start, Side side, double reference_receiver = 0)
{
    const Cpu end = cpu_now();
    const double bytes = double(state.iterations()) * double(kFileSize);
    const double self = end.self - start.self;
    const double children = end.children - start.children;
    state.SetBytesProcessed(std::int64_t(bytes));
    const double sender = side == Side::zem_sends ? self : children;
    const double receiver = side == Side::zem_receives ? self : side == Side::zem_sends ? children : reference_receiver;
    state.counters["sender_cpu_ns_per_byte"] = sender * 1e9 / bytes;
    state.counters["receiver_cpu_ns_per_byte"] = receiver * 1e9 / bytes;
}

using Clock = std::chrono::steady_clock;

// Runs one operation of ours against the host command and lets the host end;
// the time is the operation's, the host's start left out.
int run_zem(benchmark::State& state, const std::string& host, int op, const char* directory, const char* file)
{
    com.device_specs[0] = "exec:" + host;
    if (com_open(kNoWindow) != 1)
        return 0;
    // The host program starts with the first use of the line and is given a
    // moment to be ready, as C-Kermit's own statistics leave its start out.
    QueueCount waiting;
    com.port_handle->rx_queue(waiting);
    std::this_thread::sleep_for(kQuarter);
    const auto start = Clock::now();
    const int result = kermit_transfer(kNoWindow, op, directory, file);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    for (int i = 0; i < kHostEndQuarters && com_carrier(); ++i)
        std::this_thread::sleep_for(kQuarter);
    com_close();
    return result;
}

// Our side of a transfer of the file: sending it to `kermit -r`, or
// receiving it from `kermit -s`.
void zem(benchmark::State& state, Side side)
{
    ws_initialize();
    const bool sending = side == Side::zem_sends;
    const std::string host = sending ? "cd " + scratch.path("in") + " && kermit -Y -q -i -r"
                                     : "kermit -Y -q -i -C 'set delay 0,send " + scratch.path("file.bin") + ",exit'";
    const std::string list = scratch.path("list");
    const std::string directory = scratch.path("in");
    const Cpu start = cpu_now();
    for (auto _ : state) {
        std::filesystem::remove(scratch.path("in/file.bin"));
        const int result = sending ? run_zem(state, host, kKermitSendBinary, nullptr, list.c_str())
                                   : run_zem(state, host, kKermitReceiveBinary, directory.c_str(), nullptr);
        if (result != 1)
            state.SkipWithError("transfer failed");
    }
    report(state, start, side);
    ws_terminate();
}

// The elapsed time in C-Kermit's statistics, "(0.352 sec)".
double reported_seconds(const std::string& output)
{
    const auto at = output.rfind(" sec)");
    const auto open = output.rfind('(', at);
    return at == std::string::npos || open == std::string::npos ? -1 : std::stod(output.substr(open + 1, at - open - 1));
}

// The children's processor seconds in the output of the shell's `times`:
// "0m0.120000s 0m0.070000s" on its second line.
double children_seconds(const std::string& times)
{
    double total = 0;
    const auto line = times.find('\n');
    for (std::size_t at = line; at != std::string::npos && at + 1 < times.size();) {
        const auto m = times.find('m', at + 1);
        const auto sec = times.find('s', m);
        if (m == std::string::npos || sec == std::string::npos)
            break;
        total += std::stod(times.substr(at + 1, m - at - 1)) * 60 + std::stod(times.substr(m + 1, sec - m - 1));
        at = sec + 1 < times.size() && times[sec + 1] == ' ' ? sec + 1 : std::string::npos;
    }
    return total;
}

std::string output_of(const std::string& command)
{
    std::string output;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            output.append(buffer, n);
        pclose(p);
    }
    return output;
}

// C-Kermit to C-Kermit: one runs the other on a pseudo-terminal of its own.
// The receiver's shell notes its processor time, and the sender waits a
// moment for that before it ends the connection.
void kermit_to_kermit(benchmark::State& state)
{
    const std::string times = scratch.path("times");
    const std::string command = "cd " + scratch.path("in") +
                                " && kermit -Y -q -C 'set host /pty sh -c \"kermit -Y -q -i -r; times >" + times +
                                "\",set delay 0,send " + scratch.path("file.bin") + ",statistics,sleep 1,exit'";
    double receiver = 0;
    const Cpu start = cpu_now();
    for (auto _ : state) {
        std::filesystem::remove(scratch.path("in/file.bin"));
        std::filesystem::remove(times);
        const std::string output = output_of(command);
        std::error_code error;
        const double elapsed = reported_seconds(output);
        if (elapsed <= 0 || std::filesystem::file_size(scratch.path("in/file.bin"), error) != kFileSize) {
            state.SkipWithError("transfer failed");
            break;
        }
        state.SetIterationTime(elapsed);
        std::ifstream in(times);
        receiver += children_seconds({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    report(state, start, Side::neither, receiver);
}

// --- into U-Boot ---------------------------------------------------------------

constexpr std::size_t kBoardFileSize = 1 << 20;

struct Board {
    test::UbootBoard board;
    bool up = false;
    std::string data;
    std::string file, list;
};

Board board;

// Boots the board for the first of these benchmarks; false when it cannot.
bool board_ready(benchmark::State& state)
{
    if (board.up)
        return true;
    std::string said;
    if (!test::UbootBoard::available() || !board.board.start(said)) {
        state.SkipWithError("U-Boot under qemu did not start");
        return false;
    }
    std::mt19937 gen(12);
    board.data.assign(kBoardFileSize, '\0');
    for (char& c : board.data)
        c = char(gen() & 0xFF);
    board.file = scratch.path("board.bin");
    board.list = scratch.path("board.list");
    std::ofstream(board.file, std::ios::binary) << board.data;
    std::ofstream(board.list) << board.file << "\n";
    board.up = true;
    return true;
}

// The board's loadb answered and the load checked.
bool board_loaded()
{
    board.board.answer();
    return board.board.crc32(test::kUbootLoadAddress, std::uint32_t(board.data.size())) ==
           test::crc32_of(board.data);
}

// One load into the board by the command; false when it failed.
bool load_into_board(benchmark::State& state, const std::string& command)
{
    board.board.type("loadb 40200000");
    const auto start = Clock::now();
    output_of(command);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    return board_loaded();
}

// Both as a user runs them, program start included: zem-cli with its
// defaults, C-Kermit with every control prefixed.
void into_uboot(benchmark::State& state, bool zem)
{
    if (!board_ready(state))
        return;
    const std::string command =
        zem ? "'" ZEM_CLI_PATH "' send --protocol kermit " + board.file + " --com1 " + board.board.pty() + " 2>&1"
            : "kermit -Y -q -C 'set line " + board.board.pty() +
                  ",set carrier-watch off,set flow none,set prefixing all,set delay 0,send " + board.file +
                  ",exit' 2>&1";
    for (auto _ : state)
        if (!load_into_board(state, command)) {
            state.SkipWithError("transfer failed");
            break;
        }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBoardFileSize));
}

BENCHMARK_CAPTURE(zem, send, Side::zem_sends)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(zem, receive, Side::zem_receives)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(kermit_to_kermit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(into_uboot, zem, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(into_uboot, kermit, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace zem::bench
