// noisy_line: a line with noise on it, for the transfer tests. Runs COMMAND
// on a pseudo-terminal of its own and relays the bytes between it and this
// program's standard input and output, hitting them with drops and bit flips
// drawn from the seed, dropping one whole packet or putting an XOFF before
// one, so that every retry a protocol makes can be brought about again.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: noisy_line --seed N --rate R [--drop DIR:K] [--xoff DIR:K] -- COMMAND\n"
    "Runs COMMAND under /bin/sh -c on a new pseudo-terminal and relays its bytes\n"
    "to and from standard input and output.\n"
    "  --seed N     the noise drawn, the same for the same N\n"
    "  --rate R     each bit relayed is flipped with probability R, and each\n"
    "               byte is dropped with probability R, in each direction\n"
    "  --drop DIR:K drops the K-th packet (from its K-th mark byte, SOH, up to\n"
    "               the next) going in to COMMAND (DIR in) or out of it (DIR out)\n"
    "  --xoff DIR:K puts an XOFF (0x13) on the line just before the K-th packet\n"
    "               going DIR\n";

constexpr std::uint8_t kMark = 0x01;  // SOH starts every packet
constexpr std::uint8_t kXoff = 0x13;
constexpr int kIn = 0;                // to COMMAND
constexpr int kOut = 1;               // from COMMAND
constexpr winsize kWindowSize = {24, 80, 0, 0};

// Where the next flip and the next drop fall are drawn as gaps, so a quiet
// stretch of line costs nothing per byte.
struct Direction {
    std::mt19937_64 noise;
    double rate = 0;
    std::uint64_t bits_to_flip = 0;
    std::uint64_t bytes_to_drop = 0;
    long drop_packet = 0;  // 0: none
    long xoff_packet = 0;  // 0: none
    long marks = 0;
    bool dropping = false;
};

std::uint64_t gap(Direction& d)
{
    return std::geometric_distribution<std::uint64_t>(d.rate)(d.noise);
}

// A packet of one direction, as --drop and --xoff name it.
struct PacketChoice {
    int direction = kIn;
    long packet = 0;  // 0: none
};

struct Options {
    unsigned long long seed = 0;
    double rate = 0;
    PacketChoice drop;
    PacketChoice xoff;
    const char* command = nullptr;
};

// DIR:K; false when it is not one.
bool parse_choice(const char* value, PacketChoice& choice, char*& end)
{
    std::string_view v = value;
    const bool in = v.starts_with("in:"), out = v.starts_with("out:");
    if (!in && !out)
        return false;
    choice.direction = in ? kIn : kOut;
    choice.packet = std::strtol(value + (in ? 3 : 4), &end, 10);
    return choice.packet >= 1;
}

bool parse_options(int argc, char** argv, Options& options)
{
    bool seeded = false, rated = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--" && i + 1 < argc) {
            options.command = argv[i + 1];
            return seeded && rated && i + 2 == argc;
        }
        if (i + 1 == argc)
            return false;
        const char* value = argv[++i];
        char* end = nullptr;
        errno = 0;
        if (arg == "--seed") {
            options.seed = std::strtoull(value, &end, 10);
            seeded = true;
        } else if (arg == "--rate") {
            options.rate = std::strtod(value, &end);
            rated = options.rate >= 0 && options.rate < 1;
        } else if (arg == "--drop" || arg == "--xoff") {
            if (!parse_choice(value, arg == "--drop" ? options.drop : options.xoff, end))
                return false;
        } else {
            return false;
        }
        if (errno != 0 || end == value || *end != '\0')
            return false;
    }
    return false;
}

// Takes the noise to the bytes as they pass into `out`, which has room for
// one more than there are; returns how many went.
std::size_t pass(Direction& d, const std::uint8_t* bytes, std::size_t count, std::uint8_t* out)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t b = bytes[i];
        if (b == kMark) {
            ++d.marks;
            d.dropping = d.marks == d.drop_packet;
            if (d.marks == d.xoff_packet)
                out[kept++] = kXoff;
        }
        if (d.dropping)
            continue;
        if (d.rate > 0) {
            if (d.bytes_to_drop-- == 0) {
                d.bytes_to_drop = gap(d);
                continue;
            }
            while (d.bits_to_flip < 8) {
                b ^= std::uint8_t(1u << d.bits_to_flip);
                d.bits_to_flip += 1 + gap(d);
            }
            d.bits_to_flip -= 8;
        }
        out[kept++] = b;
    }
    return kept;
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= std::size_t(n);
    }
    return true;
}

// Relays until COMMAND has ended and said all it had, or our side goes.
void relay(int master, Direction directions[2])
{
    std::uint8_t buffer[4096];
    std::uint8_t passed[sizeof buffer + 1];
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
    const int to[2] = {master, STDOUT_FILENO};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int d = kIn; d <= kOut; ++d) {
            if (fds[d].revents == 0)
                continue;
            const ssize_t n = read(fds[d].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // The end of either side: COMMAND ended (the pty says EIO), or
            // the line to us is gone.
            if (n <= 0)
                return;
            if (!write_all(to[d], passed, pass(directions[d], buffer, std::size_t(n), passed)))
                return;
        }
    }
}

void make_raw(int fd)
{
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parse_options(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Direction directions[2];
    for (int d = kIn; d <= kOut; ++d) {
        // Each direction draws its own noise, so what hits a byte does not
        // depend on how the two directions' reads interleave.
        Direction& direction = directions[d];
        direction.noise.seed(options.seed * 2 + unsigned(d));
        direction.rate = options.rate;
        if (direction.rate > 0) {
            direction.bits_to_flip = gap(direction);
            direction.bytes_to_drop = gap(direction);
        }
    }
    directions[options.drop.direction].drop_packet = options.drop.packet;
    directions[options.xoff.direction].xoff_packet = options.xoff.packet;
    make_raw(STDIN_FILENO);

    // COMMAND's terminal passes bytes as they are from the start, as the
    // line into this program does: nothing sent early is echoed back.
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, &raw, &kWindowSize);
    if (child < 0) {
        std::perror("noisy_line: forkpty");
        return 1;
    }
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", options.command, static_cast<char*>(nullptr));
        _exit(127);
    }
    signal(SIGPIPE, SIG_IGN);
    relay(master, directions);
    close(master);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
