#include "comm/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "comm/child_process.h"
#include "comm/printer.h"

namespace zem {

namespace {

constexpr std::string_view kMemorySpec = "mem:";
constexpr std::string_view kDevicePrefix = "/dev/";
constexpr const char* kDefaultPath = "/usr/bin:/bin";
constexpr const char* kWordEnd = " \t\n;&|<>()";

bool is_executable_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a command runs: its first word.
std::string command_program(const std::string& command)
{
    std::size_t start = command.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return {};
    return command.substr(start, command.find_first_of(kWordEnd, start) - start);
}

// The shell would start the command even when its program is missing and only
// say so on its own stderr; a print spooler that is not installed must fail
// the open instead.
bool command_exists(const std::string& command)
{
    const std::string word = command_program(command);
    if (word.empty())
        return false;
    if (word.find('/') != std::string::npos)
        return is_executable_file(word);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : kDefaultPath;
    for (;;) {
        std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        if (is_executable_file((dir.empty() ? std::string(".") : std::string(dir)) + "/" + word))
            return true;
        if (colon == std::string_view::npos)
            return false;
        dirs.remove_prefix(colon + 1);
    }
}

// Only our end of the pipe is non-blocking; the command reads as usual. It
// runs in a process group of its own, so that everything it starts can be
// stopped together when its printout is abandoned.
int open_command(const std::string& command, int& child, std::string& why)
{
    if (!command_exists(command)) {
        const std::string program = command_program(command);
        why = program.empty() ? "no command" : program + " is not installed";
        return -1;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    if (fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0)
        pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(ends[0], STDIN_FILENO);
        // Only what a command started from a shell has: our line, log and
        // other printers are not the command's to hold open.
        close_range(STDERR_FILENO + 1, ~0U, 0);
        start_with_default_signals();
        execv("/bin/sh", const_cast<char* const*>(argv));
        _exit(127);
    }
    const int fork_error = errno;
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        why = std::strerror(fork_error);
        return -1;
    }
    setpgid(pid, pid);  // whichever of the two runs first
    child = pid;
    return ends[1];
}

// Device paths are never created: a missing /dev/lp1 is a printer that is not
// there, not a file to make. Other paths are appended to, so earlier printouts
// stay. Opening does not wait either: a FIFO nobody reads fails at once.
int open_path(const std::string& path, std::string& why)
{
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!std::string_view(path).starts_with(kDevicePrefix))
        flags |= O_CREAT;
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0)
        why = std::strerror(errno);
    return fd;
}

// Writes what the device takes without waiting for it.
int write_some(int fd, const std::uint8_t* bytes, std::size_t count, std::size_t& taken)
{
    taken = 0;
    while (taken < count) {
        const ssize_t n = write(fd, bytes + taken, count - taken);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : 0;
        taken += std::size_t(n);
    }
    return 0;
}

// A command that has exited, or a FIFO whose reader has gone, must not take
// the program down: its write fails with EPIPE instead. Our children start
// with every signal at its default.
void ignore_sigpipe()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int printer_device_open(const std::string& spec, int& child, std::string& why)
{
    child = -1;
    if (spec == kMemorySpec)
        return kMemoryPrinter;
    ignore_sigpipe();
    if (spec.starts_with('|'))
        return open_command(spec.substr(1), child, why);
    return open_path(spec, why);
}

int printer_device_write(int handle, const std::uint8_t* bytes, std::size_t count, std::size_t& taken)
{
    if (handle != kMemoryPrinter)
        return write_some(handle, bytes, count, taken);
    printer.printer_capture.append(reinterpret_cast<const char*>(bytes), count);
    taken = count;
    return 0;
}

bool printer_device_gone(int handle)
{
    if (handle == kMemoryPrinter)
        return false;
    pollfd p{handle, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

void printer_device_close(int handle, int child, bool abandon)
{
    if (handle == kMemoryPrinter)
        return;
    close(handle);
    if (child < 0)
        return;
    // The group is ours while its leader is unreaped. A command stopped by
    // job control would not see the signal until it runs again.
    if (abandon) {
        kill(-child, SIGTERM);
        kill(-child, SIGCONT);
    }
    reap_later(child, false);
}

}  // namespace zem
