// File transfer speed over a pseudo-terminal line: ZEM receiving from and
// sending to lrzsz, beside lrzsz sending to itself on the same kind of line,
// 20 MB of random bytes each time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "config/settings.h"
#include "shell/ws.h"
#include "support/scratch_dir.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"
#include "transfer/zmodem.h"

namespace zem::bench {
namespace {

constexpr std::size_t kFileSize = 20'000'000;
// A line setting as for a fast modem: the longest ZMODEM subpackets.
constexpr std::uint16_t kLineSpeed = 38400;

// Where the runs keep their files: the data each sender sends, and a
// folder for every receiver's copy.
struct Place {
    // Declared first because the paths below are initialized from it, in order of declaration.
    test::ScratchDir scratch;
    std::string host = scratch.path("host");
    std::string pc = scratch.path("pc");
    std::string reference = scratch.path("reference");
    Place()
    {
        for (const std::string& dir : {host, pc, reference, host + "/in", pc + "/in"})
            std::filesystem::create_directory(dir);
        std::string data(kFileSize, '\0');
        // The fixed seed gives the same data in each run of the benchmark; the cast below keeps
        // the low 8 bits of a draw.
        std::mt19937_64 noise(20);
        for (char& b : data)
            b = char(noise());
        test::make_file(host + "/data.bin", data);
        test::make_file(pc + "/data.bin", data);
        // ZEM's ZMODEM and YMODEM senders are given this list, one path to a line, rather than the
        // file itself.
        test::make_file(scratch.path("list"), pc + "/data.bin\n");
    }
};

// Made once, before the first run that needs it.
std::optional<Place> the_place;

// The first call writes two 20 MB files, so zem_run and lrzsz_run make it while the timer is
// paused.
Place& place()
{
    if (!the_place)
        the_place.emplace();
    return *the_place;
}

// Clears the settings and transfer globals, which the benchmarks share, so that values from an
// earlier one do not carry over. The speed has to be set after settings is cleared.
void start_zem()
{
    ws_initialize();
    settings = {};
    settings.baud = kLineSpeed;
    transfer = {};
}

// ZEM's side of a run on the line the peer is behind.
template <typename Run>
void zem_run(benchmark::State& state, const std::string& peer_command, int protocol, Run run)
{
    start_zem();
    for (auto _ : state) {
        state.PauseTiming();
        // A copy left by an earlier iteration or benchmark would let a run find its target already
        // there. Removing a path that does not exist is no error.
        for (const std::string& copy : {place().host + "/got.bin", place().host + "/in/data.bin",
                                        place().pc + "/got.bin", place().pc + "/in/data.bin"})
            std::filesystem::remove(copy);
        test::PeerLine peer;
        transfer.transfer_protocol = protocol;
        // The order matters: the peer brings up the line before ZEM opens its port, and the first
        // failure skips the rest.
        if (!peer.start(place().host, peer_command) || com_open(kNoWindow) != 1 || transfer_line_setup(kNoWindow) != 1) {
            state.SkipWithError("the line did not open");
            return;
        }
        state.ResumeTiming();
        // Just the transfer is timed; opening the line before it and restoring it afterwards are
        // not. A result of 1 is success.
        const int result = run();
        state.PauseTiming();
        transfer_line_restore(kNoWindow);
        if (result != 1 || peer.finish() != 0) {
            state.SkipWithError("the transfer failed");
            return;
        }
        // The timer has to be running when the loop goes round or ends, as the library stops it
        // itself at the end.
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

// lrzsz on both ends: the sender behind socat, the receiver on the line.
void lrzsz_run(benchmark::State& state, const std::string& sender, std::vector<const char*> receiver,
               const std::string& copy)
{
    receiver.push_back(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // Both names are removed because XMODEM carries no file name: rx is told got.bin, while rz
        // and rb take data.bin from the sender.
        for (const char* copy : {"/got.bin", "/data.bin"})
            std::filesystem::remove(place().reference + copy);
        test::PeerLine peer;
        if (!peer.start(place().host, sender)) {
            state.SkipWithError("the line did not open");
            return;
        }
        const std::string line = place().host + "/line";
        // From here the receiver's start, its opening of the line and its exit count in the time;
        // the sender's start came before.
        state.ResumeTiming();
        const pid_t child = fork();
        if (child == 0) {
            // O_NOCTTY keeps the line from becoming the child's controlling terminal. The lrzsz
            // programs speak the protocol on standard input and output, so both are made the line.
            const int fd = open(line.c_str(), O_RDWR | O_NOCTTY);
            dup2(fd, STDIN_FILENO);
            dup2(fd, STDOUT_FILENO);
            if (chdir(place().reference.c_str()) != 0)
                _exit(127);
            // Returns only on failure. _exit then leaves without running the parent's exit
            // handlers or flushing its buffered output a second time, and 127 makes the status
            // check in the parent report a failed transfer.
            execvp(receiver[0], const_cast<char* const*>(receiver.data()));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        state.PauseTiming();
        // sx ends with an error status when rx has closed the line under
        // it; the receiver's status and its copy tell how the run went.
        peer.finish();
        std::error_code error;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::filesystem::file_size(place().reference + "/" + copy, error) < kFileSize) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void zmodem_zem_receives_from_sz(benchmark::State& state)
{
    zem_run(state, "sz -q data.bin", kProtocolZmodem,
            [] { return zmodem_receive(kNoWindow, (place().pc + "/in").c_str(), 0); });
}

void zmodem_zem_sends_to_rz(benchmark::State& state)
{
    // The peer changes to in first, so the received data.bin does not land on host/data.bin, which
    // the other runs send from.
    zem_run(state, "cd in && rz -q", kProtocolZmodem,
            [] { return zmodem_send(kNoWindow, place().scratch.path("list").c_str()); });
}

void zmodem_sz_to_rz(benchmark::State& state)
{
    lrzsz_run(state, "sz -q data.bin", {"rz", "-q"}, "data.bin");
}

void xmodem_zem_receives_from_sx(benchmark::State& state)
{
    zem_run(state, "sx -q -k data.bin", kProtocolXmodem, [] {
        // XMODEM passes no name, so the run opens the file itself. Opening and closing fall inside
        // the timed part, and fclose writes out what is still buffered.
        std::FILE* file = std::fopen((place().pc + "/got.bin").c_str(), "wb");
        const int result = xmodem_receive(kNoWindow, file, kXmodemCrc);
        std::fclose(file);
        return result;
    });
}

void xmodem_zem_sends_to_rx(benchmark::State& state)
{
    zem_run(state, "rx -q -c got.bin", kProtocolXmodem, [] {
        std::FILE* file = std::fopen((place().pc + "/data.bin").c_str(), "rb");
        const int result = xmodem_send(kNoWindow, file, kXmodemLongBlock);
        std::fclose(file);
        return result;
    });
}

void xmodem_sx_to_rx(benchmark::State& state)
{
    lrzsz_run(state, "sx -q -k data.bin", {"rx", "-q", "-c", "got.bin"}, "got.bin");
}

void ymodem_zem_receives_from_sb(benchmark::State& state)
{
    zem_run(state, "sb -q data.bin", kProtocolYmodem,
            [] { return ymodem_receive(kNoWindow, (place().pc + "/in").c_str(), false); });
}

void ymodem_zem_sends_to_rb(benchmark::State& state)
{
    zem_run(state, "cd in && rb -q", kProtocolYmodem,
            [] { return ymodem_send(kNoWindow, place().scratch.path("list").c_str()); });
}

void ymodem_sb_to_rb(benchmark::State& state)
{
    lrzsz_run(state, "sb -q data.bin", {"rb", "-q"}, "data.bin");
}

// ZMODEM on a line with noise: one bit in 5 000 bytes flipped (and as many
// bytes dropped), each way, the same noise for ZEM and for lrzsz in each
// repetition. Each run's processor time is the counter cpu: ZEM's own, or
// that of the lrzsz program on the line in ZEM's place.
constexpr std::size_t kNoisySize = 2'000'000;
// One bit in 5 000 bytes is one in 40 000 bits, or 2.5e-5: about 400 flips over a file of 2 000
// 000 bytes. It is text because it goes into a command line.
constexpr const char* kNoise = "2.5e-5";

// The noisy runs' own, smaller files, kept apart from Place, together with the seed counts, which
// have to outlast a single benchmark call.
struct NoisyPlace {
    test::ScratchDir scratch;
    std::string host = scratch.path("host");
    std::string pc = scratch.path("pc");
    std::string list = scratch.path("list");
    // Repetitions of each run so far: the seed of the next one's noise.
    std::map<std::string, unsigned> runs;
    NoisyPlace()
    {
        for (const std::string& dir : {host, pc, host + "/in", pc + "/in"})
            std::filesystem::create_directory(dir);
        std::string data(kNoisySize, '\0');
        std::mt19937_64 noise(5000);
        for (char& b : data)
            b = char(noise());
        test::make_file(host + "/noisy.bin", data);
        test::make_file(pc + "/noisy.bin", data);
        test::make_file(list, pc + "/noisy.bin\n");
    }
};

std::optional<NoisyPlace> the_noisy_place;

NoisyPlace& noisy_place()
{
    if (!the_noisy_place)
        the_noisy_place.emplace();
    return *the_noisy_place;
}

// User plus system time of this process (RUSAGE_SELF) or of its children already waited for
// (RUSAGE_CHILDREN). User 1 s 700 000 us and system 0 s 600 000 us give 1 + 1.3 = 2.3. The totals
// keep growing, so callers take the difference of two readings.
double cpu_seconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One run: the peer behind the noise, and on the line ZEM (zem set) or the
// lrzsz program in ZEM's place (argv, run in pc/). The copy must come whole.
void noisy_run(benchmark::State& state, const std::string& peer, const std::function<int()>& zem,
               std::vector<const char*> argv, const std::string& copy)
{
    NoisyPlace& p = noisy_place();
    start_zem();
    argv.push_back(nullptr);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(p.host + "/in/noisy.bin");
        std::filesystem::remove(p.pc + "/in/noisy.bin");
        test::PeerLine line;
        // The key joins the peer command with the program in ZEM's place, so each pairing counts
        // by itself: ZEM and rz, receiving from the same sz, both get seeds 1, 2 and 3 over three
        // repetitions. argv[0] is read only when zem is empty.
        const unsigned seed = ++p.runs[peer + (zem ? "zem" : argv[0])];
        // The quotes hand the peer command to the noise program as one argument; without them the
        // && in "cd in && rz -q" would end the command there. A peer command must therefore
        // contain no single quote.
        const std::string command = std::string(NOISY_LINE_PATH) + " --seed " + std::to_string(seed) +
                                    " --rate " + kNoise + " -- '" + peer + "'";
        if (!line.start(p.host, command)) {
            state.SkipWithError("the line did not open");
            return;
        }
        int result = 0;
        state.ResumeTiming();
        if (zem) {
            transfer.transfer_protocol = kProtocolZmodem;
            const double before = cpu_seconds(RUSAGE_SELF);
            // Unlike in zem_run, opening the line is part of the measured time, as it is for the
            // lrzsz program below. If it fails, result stays 0 and the run counts as failed.
            if (com_open(kNoWindow) == 1 && transfer_line_setup(kNoWindow) == 1) {
                result = zem();
                transfer_line_restore(kNoWindow);
            }
            cpu += cpu_seconds(RUSAGE_SELF) - before;
        } else {
            const double before = cpu_seconds(RUSAGE_CHILDREN);
            const std::string path = p.host + "/line";
            const pid_t child = fork();
            if (child == 0) {
                const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
                dup2(fd, STDIN_FILENO);
                dup2(fd, STDOUT_FILENO);
                // rz writes into pc/in, where the copy is looked for; sz starts in pc, where
                // noisy.bin lies.
                if (chdir((p.pc + (argv[0] == std::string("rz") ? "/in" : "")).c_str()) != 0)
                    _exit(127);
                execvp(argv[0], const_cast<char* const*>(argv.data()));
                _exit(127);
            }
            int status = 0;
            waitpid(child, &status, 0);
            // A child's usage enters RUSAGE_CHILDREN when it is waited for, so this reading must
            // follow waitpid. It is taken before finish, so children waited for there are left
            // out.
            cpu += cpu_seconds(RUSAGE_CHILDREN) - before;
            // Gives 1 for a clean exit, to match what ZEM's functions return for success.
            result = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        state.PauseTiming();
        line.finish();
        std::error_code error;
        // file_size gives the largest value on an error, so a missing copy fails here too. The
        // length is compared, not the contents.
        if (result != 1 || std::filesystem::file_size(copy, error) != kNoisySize) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["cpu"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void zmodem_noisy_zem_receives(benchmark::State& state)
{
    noisy_run(
        state, "sz -q noisy.bin",
        [] { return zmodem_receive(kNoWindow, (noisy_place().pc + "/in").c_str(), 0); }, {},
        noisy_place().pc + "/in/noisy.bin");
}

void zmodem_noisy_rz_receives(benchmark::State& state)
{
    // The null function selects the lrzsz branch of noisy_run.
    noisy_run(state, "sz -q noisy.bin", nullptr, {"rz", "-q"}, noisy_place().pc + "/in/noisy.bin");
}

void zmodem_noisy_zem_sends(benchmark::State& state)
{
    noisy_run(
        state, "cd in && rz -q", [] { return zmodem_send(kNoWindow, noisy_place().list.c_str()); }, {},
        noisy_place().host + "/in/noisy.bin");
}

void zmodem_noisy_sz_sends(benchmark::State& state)
{
    noisy_run(state, "cd in && rz -q", nullptr, {"sz", "-q", "noisy.bin"}, noisy_place().host + "/in/noisy.bin");
}

// Real time is used because this process's own processor time would leave out waiting and the
// peer's work. Each repetition calls the function anew while NoisyPlace lives on, so the seed
// moves on.
BENCHMARK(zmodem_noisy_zem_receives)->Name("zmodem_noisy/zem_receives_from_sz")->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(zmodem_noisy_rz_receives)->Name("zmodem_noisy/rz_receives_from_sz")->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(zmodem_noisy_zem_sends)->Name("zmodem_noisy/zem_sends_to_rz")->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(zmodem_noisy_sz_sends)->Name("zmodem_noisy/sz_sends_to_rz")->Iterations(1)->Repetitions(3)->UseRealTime();

BENCHMARK(zmodem_zem_receives_from_sz)->Name("zmodem/zem_receives_from_sz")->Iterations(3)->UseRealTime();
BENCHMARK(zmodem_zem_sends_to_rz)->Name("zmodem/zem_sends_to_rz")->Iterations(3)->UseRealTime();
BENCHMARK(zmodem_sz_to_rz)->Name("zmodem/sz_to_rz")->Iterations(3)->UseRealTime();
BENCHMARK(xmodem_zem_receives_from_sx)->Name("xmodem_1k/zem_receives_from_sx")->Iterations(1)->UseRealTime();
BENCHMARK(xmodem_zem_sends_to_rx)->Name("xmodem_1k/zem_sends_to_rx")->Iterations(1)->UseRealTime();
BENCHMARK(xmodem_sx_to_rx)->Name("xmodem_1k/sx_to_rx")->Iterations(1)->UseRealTime();
BENCHMARK(ymodem_zem_receives_from_sb)->Name("ymodem/zem_receives_from_sb")->Iterations(1)->UseRealTime();
BENCHMARK(ymodem_zem_sends_to_rb)->Name("ymodem/zem_sends_to_rb")->Iterations(1)->UseRealTime();
BENCHMARK(ymodem_sb_to_rb)->Name("ymodem/sb_to_rb")->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace zem::bench
