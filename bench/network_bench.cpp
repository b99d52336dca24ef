// ZMODEM over a network line: ZEM receiving from sz through ser2net on a
// telnet: line, beside rz receiving from the same sz on the same rig the way
// users reach a console server without a network line of their own, through
// a socat TCP bridge to the server's raw port. Both are timed from the start
// of the receiver to the end of the transfer, the sender starting included.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/ser2net.h"
#include "support/scratch_dir.h"
#include "transfer/peer_line.h"

namespace zem::bench {
namespace {

constexpr std::size_t kFileSize = 5'000'000;

struct Scratch {
    std::filesystem::path dir;
    std::string data;
    Scratch()
    {
        char name[] = "/tmp/zem-bench-XXXXXX";
        dir = mkdtemp(name);
        std::mt19937 gen(22);
        data.resize(kFileSize);
        for (char& c : data)
            c = char(gen() & 0xFF);
        std::filesystem::create_directory(dir / "host");
        std::ofstream(dir / "host" / "file.bin", std::ios::binary) << data;
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// Runs the command under /bin/sh in the directory and waits for it; its status.
int run_in(const std::string& dir, const std::string& command)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One transfer of the file from sz on a served pty to the receiver.
void transfer(benchmark::State& state, const char* kind, const std::string& receiver_for)
{
    if (test::ser2net_missing()) {
        state.SkipWithError("ser2net is not installed");
        return;
    }
    for (auto _ : state) {
        Scratch scratch;
        test::PeerLine peer;
        test::Ser2net server;
        std::filesystem::create_directory(scratch.dir / "got");
        if (!peer.start(scratch.path("host"), "sz -q file.bin") ||
            !server.start(scratch.dir.string(), kind, scratch.path("host/line"))) {
            state.SkipWithError("the rig did not come up");
            return;
        }
        const std::string command =
            receiver_for == "zem" ? "'" ZEM_CLI_PATH "' receive --protocol zmodem --dir . --com1 telnet:" + server.where()
                                  : "socat TCP:" + server.where() + " SYSTEM:'rz -q'";
        const auto start = std::chrono::steady_clock::now();
        const int status = run_in(scratch.path("got"), command + " >/dev/null 2>&1");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peer.finish(10);
        if (status != 0 || test::file_text(scratch.path("got/file.bin")) != scratch.data)
            state.SkipWithError("the file did not arrive whole");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void zem_over_telnet(benchmark::State& state) { transfer(state, "telnet", "zem"); }
void rz_through_socat_bridge(benchmark::State& state) { transfer(state, "tcp", "rz"); }

BENCHMARK(zem_over_telnet)->Name("zmodem_network/zem_receives_over_telnet")->Iterations(1)->Repetitions(5)->UseManualTime();
BENCHMARK(rz_through_socat_bridge)->Name("zmodem_network/rz_receives_through_socat_bridge")->Iterations(1)->Repetitions(5)->UseManualTime();

}  // namespace
}  // namespace zem::bench
