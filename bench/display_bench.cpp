// How long the terminal takes to show 20 MiB of mixed terminal output from
// a program on its line, beside a bare program that only reads the same
// output from a pseudo-terminal:
//   pty/bare_read   the bytes of `cat FILE` on a new pseudo-terminal, read
//                   in 64 KiB pieces until the line ends;
//   zem-cli/connect `zem-cli connect --com1 'exec:cat FILE'` from start to
//                   exit, its last screen checked for the file's last line;
//   zem/window      zem on the X display (run under xvfb-run), from the
//                   moment the command on its line starts until the
//                   file's last line is on the screen, after the box that
//                   says the line has ended.
// x_bare is each run's time over the median of pty/bare_read.
// And what the terminal costs while its line is silent, as processor time
// over kIdleSeconds (cpu_seconds):
//   zem-cli/idle    `zem-cli connect` on a line that sends nothing;
//   zem/idle        zem on the X display, its line silent.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "streams.h"

// Xlib's macros (Bool, Status, None) must come after the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/x_windows.h"

namespace zem::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileSize = std::size_t{20} << 20;
constexpr std::size_t kPiece = std::size_t{64} << 10;
constexpr const char* kLastLine = "end of the display benchmark";
// After the last line's text, cells of these backgrounds, kLadderCells of
// each: in a row of pixels, nothing before the end looks like it.
constexpr const char* kLadderColours[] = {"44", "42", "46", "41", "45"};
constexpr std::uint32_t kLadderPixels[] = {0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA};
constexpr int kLadderCells = 10;
constexpr int kPatienceSeconds = 120;

// The streams of the throughput benchmark in turns, each piece ending at a
// line or before a sequence; then a clean screen whose bottom row is the
// last line.
std::string mixed_output()
{
    const StreamKind kinds[] = {StreamKind::plain_text, StreamKind::colour_text, StreamKind::cursor_text};
    std::size_t at[3] = {0, 0, 0};
    std::string out;
    for (int k = 0; out.size() < kFileSize; k = (k + 1) % 3) {
        const std::string& s = stream(kinds[k]);
        const std::size_t end = std::min(s.size(), at[k] + kPiece);
        std::size_t cut = s.find_last_of("\n\x1b", end - 1);
        cut = cut == std::string::npos || cut <= at[k] ? end : (s[cut] == '\n' ? cut + 1 : cut);
        out.append(s, at[k], cut - at[k]);
        at[k] = cut;
    }
    out += "\x1b[0m\x1b[37;40m\x1b[24;1H";
    for (int i = 0; i < 24; ++i)
        out += "\r\n";
    out += kLastLine;
    for (const char* colour : kLadderColours)
        out += "\x1b[" + std::string(colour) + "m" + std::string(kLadderCells, ' ');
    out += "\x1b[40m";
    return out;
}

struct BenchFiles {
    std::filesystem::path dir;
    std::filesystem::path output;
    std::size_t size = 0;

    BenchFiles()
    {
        char name[] = "/tmp/zem-display-bench-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir = name;
        output = dir / "mixed.txt";
        const std::string bytes = mixed_output();
        size = bytes.size();
        std::ofstream(output, std::ios::binary) << bytes;
        // The window opens without the About box.
        std::ofstream(dir / "default.vt") << "hello=off\r\n";
    }
    ~BenchFiles() { std::filesystem::remove_all(dir); }
};

const BenchFiles bench_files;

const BenchFiles& files()
{
    return bench_files;
}

std::string cat_command()
{
    return "cat '" + files().output.string() + "'";
}

double seconds_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::vector<double> bare_times;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A run of the terminal, and how it compares with the bare read.
void report(benchmark::State& state, double seconds)
{
    state.SetIterationTime(seconds);
    if (!bare_times.empty())
        state.counters["x_bare"] = seconds / median(bare_times);
}

// The command on a new pseudo-terminal, as a line device runs it: a
// session of its own with the terminal as its controlling terminal.
pid_t run_on_pty(const std::string& command, int& master)
{
    const winsize size = {24, 80, 0, 0};
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    return child;
}

void bare_read(benchmark::State& state)
{
    std::vector<char> buffer(std::size_t{64} << 10);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        int master = -1;
        const pid_t child = run_on_pty(cat_command(), master);
        std::size_t total = 0;
        for (;;) {
            const ssize_t n = read(master, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += std::size_t(n);
        }
        close(master);
        waitpid(child, nullptr, 0);
        const double seconds = seconds_between(start, Clock::now());
        if (total < files().size) {
            state.SkipWithError("the pseudo-terminal gave less than the file");
            return;
        }
        bare_times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * files().size));
}

// Starts the program with its standard output into a file and its errors
// dropped.
pid_t start_program(const std::vector<std::string>& args, const std::filesystem::path& out)
{
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// Runs the program with its standard output into a file; its exit status.
int run_program(const std::vector<std::string>& args, const std::filesystem::path& out)
{
    const pid_t child = start_program(args, out);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The report's 24 screen rows come first; the last one holds the last line.
bool last_row_is_last_line(const std::filesystem::path& report)
{
    std::ifstream in(report);
    std::string line;
    for (int row = 0; row < 24; ++row)
        if (!std::getline(in, line))
            return false;
    return line.rfind(kLastLine, 0) == 0;
}

void connect(benchmark::State& state)
{
    const std::filesystem::path out = files().dir / "connect.out";
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int status = run_program({ZEM_CLI_PATH, "connect", "--com1", "exec:" + cat_command(), "--wait",
                                        std::to_string(kPatienceSeconds)},
                                       out);
        const double seconds = seconds_between(start, Clock::now());
        if (status != 0 || !last_row_is_last_line(out)) {
            state.SkipWithError("zem-cli connect did not show the last line");
            return;
        }
        report(state, seconds);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * files().size));
}

// The X display the window benchmark runs on.
struct XDisplay {
    Display* display = nullptr;
    XDisplay() : display(XOpenDisplay(nullptr)) {}
    ~XDisplay()
    {
        if (display)
            XCloseDisplay(display);
    }
};

// Whether a row of the window's pixels has the last line's ladder: a run
// of each colour in turn, all as long as each other.
bool ladder_in_row(const XImage* image, int y)
{
    std::uint32_t colours[5] = {};
    int lengths[5] = {};
    int runs = 0;
    for (int x = 0; x < image->width;) {
        const std::uint32_t colour = XGetPixel(const_cast<XImage*>(image), x, y) & 0xFFFFFF;
        int end = x + 1;
        while (end < image->width && (XGetPixel(const_cast<XImage*>(image), end, y) & 0xFFFFFF) == colour)
            ++end;
        // The last five runs, oldest first.
        std::move(colours + 1, colours + 5, colours);
        std::move(lengths + 1, lengths + 5, lengths);
        colours[4] = colour;
        lengths[4] = end - x;
        x = end;
        if (++runs < 5 || !std::equal(colours, colours + 5, kLadderPixels) || lengths[0] < kLadderCells / 2)
            continue;
        if (std::all_of(lengths, lengths + 5, [&](int n) { return std::abs(n - lengths[0]) <= 1; }))
            return true;
    }
    return false;
}

bool last_line_shown(Display* display, Window frame)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, frame, &a))
        return false;
    XImage* image = XGetImage(display, frame, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    for (int y = 0; y < image->height && !found; ++y)
        found = ladder_in_row(image, y);
    XDestroyImage(image);
    return found;
}

std::uint64_t realtime_ns()
{
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

void window(benchmark::State& state)
{
    XDisplay x;
    if (!x.display) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    const std::filesystem::path started = files().dir / "started";
    for (auto _ : state) {
        std::filesystem::remove(started);
        // The command notes when it starts: what comes before is the window's own start-up.
        const std::string line = "exec:date +%s%N >'" + started.string() + "'; " + cat_command();
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(files().dir.c_str()) != 0)
                _exit(127);
            execl(ZEM_PATH, ZEM_PATH, "--com1", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Reading the screen back costs the display server, and zem with
        // it; so it is read only once the line has ended, which zem says
        // in a box, until the last line is there.
        const Clock::time_point give_up = Clock::now() + std::chrono::seconds(kPatienceSeconds);
        Window frame = 0;
        bool line_ended = false;
        bool shown = false;
        std::uint64_t shown_at = 0;
        while (!shown && Clock::now() < give_up) {
            if (!frame)
                frame = test::find_zem_frame(x.display);
            if (!line_ended)
                line_ended = test::find_top_level(x.display, [](const std::string& name, const XWindowAttributes& a) {
                    return name == "ZEM" && a.width < 640;
                });
            shown = frame && line_ended && last_line_shown(x.display, frame);
            shown_at = realtime_ns();
            if (!shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        std::uint64_t started_at = 0;
        std::ifstream(started) >> started_at;
        if (!shown || started_at == 0 || started_at > shown_at) {
            state.SkipWithError("zem did not show the last line");
            return;
        }
        report(state, double(shown_at - started_at) / 1e9);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * files().size));
}

constexpr int kIdleSeconds = 10;
constexpr const char* kSilentLine = "exec:sleep 3600";

double tick_seconds(long ticks)
{
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// Processor time the process has used so far, from /proc.
double cpu_seconds_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name in parentheses: utime and stime
    // are the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12)
            utime = std::stol(field);
        if (i == 13)
            stime = std::stol(field);
    }
    return tick_seconds(utime + stime);
}

// Starts the program, lets it sit for kIdleSeconds and reports its processor time.
void idle(benchmark::State& state, const std::vector<std::string>& args)
{
    for (auto _ : state) {
        const pid_t child = start_program(args, "/dev/null");
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const double cpu = cpu_seconds_of(child);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        state.SetIterationTime(kIdleSeconds);
        state.counters["cpu_seconds"] = cpu;
    }
}

void idle_connect(benchmark::State& state)
{
    idle(state, {ZEM_CLI_PATH, "connect", "--com1", kSilentLine, "--wait", std::to_string(kIdleSeconds * 2)});
}

void idle_window(benchmark::State& state)
{
    if (!XDisplay().display) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    idle(state, {ZEM_PATH, "--com1", kSilentLine});
}

constexpr int kRepetitions = 5;

BENCHMARK(bare_read)->Name("pty/bare_read")->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(connect)->Name("zem-cli/connect")->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(window)->Name("zem/window")->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(idle_connect)->Name("zem-cli/idle")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(idle_window)->Name("zem/idle")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zem::bench
