// A host program for the line tests: asks the terminal on its standard input
// for its attributes and the cursor position, as programs on a host do, and
// prints whether the answers were right.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The cursor goes somewhere known first, so the position report means something.
constexpr std::string_view kQuery = "\x1b[5;10H\x1b[c\x1b[6n";
constexpr std::string_view kAnswer = "\x1b[?62;1;2;6;8;9c\x1b[5;10R";
constexpr std::chrono::seconds kTimeout{3};

bool write_all(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// As much of the answer's length as comes before the time is up.
std::string read_answer()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kTimeout;
    std::string got;
    while (got.size() < kAnswer.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char buffer[64];
        ssize_t n = read(STDIN_FILENO, buffer, kAnswer.size() - got.size());
        if (n <= 0)
            break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

std::string escaped(std::string_view bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        } else {
            text += char(c);
        }
    }
    return text;
}

}  // namespace

int main()
{
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::puts("probe failed: standard input is not a terminal");
        return 1;
    }
    termios raw = saved;
    cfmakeraw(&raw);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        std::puts("probe failed: cannot make the terminal raw");
        return 1;
    }
    std::string got = write_all(kQuery) ? read_answer() : "";
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    if (got != kAnswer) {
        std::printf("probe failed: %s\n", escaped(got).c_str());
        return 1;
    }
    std::puts("probe ok");
    return 0;
}
