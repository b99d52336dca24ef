#include "comm/printer_device.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "comm/printer.h"

namespace zem {

namespace {

// The command a "|COMMAND" printer feeds, so that closing can wait for it.
struct PrinterChild {
    int fd = -1;
    pid_t pid = -1;
};

PrinterChild printer_child;

constexpr std::string_view kMemorySpec = "mem:";
constexpr std::string_view kDevicePrefix = "/dev/";
constexpr const char* kDefaultPath = "/usr/bin:/bin";
constexpr const char* kWordEnd = " \t\n;&|<>()";

bool is_executable_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The shell would start the command even when its program is missing and only
// say so on its own stderr; a print spooler that is not installed must fail
// the open instead.
bool command_exists(const std::string& command)
{
    std::size_t start = command.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return false;
    std::string word = command.substr(start, command.find_first_of(kWordEnd, start) - start);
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

int open_command(const std::string& command)
{
    if (!command_exists(command))
        return -1;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(ends[0], STDIN_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    printer_child = {ends[1], pid};
    return ends[1];
}

// Device paths are never created: a missing /dev/lp1 is a printer that is not
// there, not a file to make. Other paths are appended to, so earlier printouts
// stay.
int open_path(const std::string& path)
{
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    if (!std::string_view(path).starts_with(kDevicePrefix))
        flags |= O_CREAT;
    return open(path.c_str(), flags, 0666);
}

// A command that has exited must not take the program down with SIGPIPE: the
// signal is held back for the write and a SIGPIPE it raised is taken away
// again, leaving one that was already pending alone.
void write_without_sigpipe(int fd, std::uint8_t b)
{
    sigset_t pipe_set, old_set, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    ssize_t n;
    do
        n = write(fd, &b, 1);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE && !was_pending) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
}

}  // namespace

int printer_device_open(const std::string& spec)
{
    if (spec == kMemorySpec)
        return kMemoryPrinter;
    if (spec.starts_with('|'))
        return open_command(spec.substr(1));
    return open_path(spec);
}

void printer_device_write(int handle, std::uint8_t b)
{
    if (handle == kMemoryPrinter)
        printer.printer_capture.push_back(char(b));
    else
        write_without_sigpipe(handle, b);
}

void printer_device_close(int handle)
{
    if (handle == kMemoryPrinter)
        return;
    close(handle);
    if (handle != printer_child.fd)
        return;
    while (waitpid(printer_child.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    printer_child = {};
}

}  // namespace zem
