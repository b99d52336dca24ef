#include "comm/device_exec.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comm/child_process.h"
#include "comm/clock.h"
#include "comm/kernel_termios.h"
#include "comm/line_termios.h"

namespace zem {

namespace {

constexpr std::uint16_t kQueueSize = 4096;
constexpr winsize kWindowSize = {24, 80, 0, 0};
constexpr const char* kTerm = "TERM=vt220";
// How long a command whose terminal has closed may take to be reaped.
constexpr std::uint32_t kReapGraceMs = 1000;

// The program a command line runs, as the user knows it: its first word,
// out of its quotes, without the folders ('bash' for "/bin/bash -l").
std::string command_name(std::string_view command)
{
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::string(command);
    command.remove_prefix(start);
    if (command[0] == '\'' || command[0] == '"') {
        const char quote = command[0];
        command.remove_prefix(1);
        command = command.substr(0, command.find(quote));
    } else {
        command = command.substr(0, command.find_first_of(" \t"));
    }
    const std::size_t slash = command.rfind('/');
    return std::string(slash == std::string_view::npos ? command : command.substr(slash + 1));
}

// The environment the command gets: ours with TERM set and no LINES or
// COLUMNS, so programs take the window size. Built before the fork because
// the child may only make async-signal-safe calls.
std::vector<std::string> command_environment()
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view var = *entry;
        if (!var.starts_with("TERM=") && !var.starts_with("LINES=") && !var.starts_with("COLUMNS="))
            env.emplace_back(var);
    }
    env.emplace_back(kTerm);
    return env;
}

[[noreturn]] void run_command(int slave, int gate, const char* const argv[], char* const envp[])
{
    constexpr int kGate = STDERR_FILENO + 1;
    start_with_default_signals();
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    gate = fcntl(gate, F_DUPFD, kGate + 1);  // out of the way of the dup2 calls
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        dup2(slave, fd);
    dup2(gate, kGate);
    // Nothing else stays open: another line's gate held here would keep
    // that line's command waiting.
    close_range(kGate + 1, ~0U, 0);
    // The command starts once the line is set up, so it finds the speed and
    // framing it was opened with and its own terminal modes are not undone.
    char c;
    while (read(kGate, &c, 1) < 0 && errno == EINTR) {
    }
    close(kGate);
    execve("/bin/sh", const_cast<char* const*>(argv), envp);
    _exit(127);
}

class ExecDevice final : public LineDevice {
public:
    ExecDevice(int master, pid_t child, int gate, std::string command_name)
        : master_(master), child_(child), gate_(gate), command_name_(std::move(command_name))
    {
        termios tio;
        if (tcgetattr(master_, &tio) == 0)
            read_flow(tio, dcb_);
    }

    ~ExecDevice() override
    {
        release();
        // Closing the master hangs the session up; the group signal reaches
        // what the hang-up does not, and the reaper kills a command that
        // ignores both. Closing never waits for the command.
        close(master_);
        if (exited_)
            return;
        kill(-child_, SIGHUP);
        reap_later(child_, true);
    }

    bool is_character_device() const override { return true; }

    // The command sees the speed on its terminal; a pty takes any.
    int set_baud(std::uint32_t bits_per_second) override
    {
        return set_line_speed(master_, bits_per_second);
    }

    int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) override
    {
        if (!line_control_known(bits, parity, stop) || stop == kOneAndHalfStopBits)
            return EINVAL;
        return change_termios(master_,
                              [&](termios& tio) { put_line_control(tio, bits, parity, stop); });
    }

    int get_dcb(DeviceControlBlock& dcb) override
    {
        dcb = dcb_;
        return 0;
    }

    int set_dcb(const DeviceControlBlock& dcb) override
    {
        if (int error = apply_flow(master_, dcb))
            return error;
        dcb_ = dcb;
        return 0;
    }

    // Once the command and everything else holding the line have gone and
    // their last output has been read, the line is gone.
    int rx_queue(QueueCount& count) override
    {
        release();
        count = {0, kQueueSize};
        // The poll comes first: it also brings in output still on its way.
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 0) < 0)
            return errno;
        int waiting = 0;
        if (ioctl(master_, FIONREAD, &waiting) != 0)
            return errno;
        if (waiting == 0 && (p.revents & POLLHUP))
            return hung_up();
        count.waiting = std::uint16_t(std::min(waiting, 0xFFFF));
        return 0;
    }

    int tx_queue(QueueCount& count) override
    {
        release();
        count = {0, kQueueSize};
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 0) < 0)
            return errno;
        if (!(p.revents & POLLOUT))
            count.waiting = kQueueSize;
        return 0;
    }

    int read(std::uint8_t* buffer, int max, int& got) override
    {
        release();
        got = 0;
        ssize_t n;
        do
            n = ::read(master_, buffer, std::size_t(max));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return errno == EAGAIN ? 0 : errno;
        got = int(n);
        return 0;
    }

    int write(const std::uint8_t* bytes, int count, int& written) override
    {
        release();
        written = 0;
        ssize_t n;
        do
            n = ::write(master_, bytes, std::size_t(count));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return errno == EAGAIN ? 0 : errno;
        written = int(n);
        return 0;
    }

    // A pseudo-terminal has no line to hold in break (the kernel takes a
    // break on its master and does nothing with it), and no DTR: it is hung
    // up by closing it.
    int set_break(bool) override { return ENOTSUP; }
    int set_dtr(bool) override { return ENOTSUP; }

    // The command is the modem and the host at once: ready and connected
    // while it runs.
    int modem_input(std::uint8_t& signals) override
    {
        release();
        signals = child_exited() ? 0 : kCarrierDetect | kDataSetReady | kClearToSend;
        return 0;
    }

    int com_error(std::uint16_t& word) override
    {
        word = 0;
        return 0;
    }

    int flush_input() override
    {
        release();
        return tcflush(master_, TCIFLUSH) == 0 ? 0 : errno;
    }

    // The program learns the screen's size as a local terminal tells it
    // (its SIGWINCH).
    void set_screen(const LineScreen& screen) override
    {
        const winsize size{std::uint16_t(screen.rows), std::uint16_t(screen.columns), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
    }

    int wait_descriptor() const override
    {
        release();
        // Hung up, the master is always ready: nothing to watch.
        return hung_up_ ? -1 : master_;
    }

    std::string gone_reason(int) override
    {
        const std::string name = "'" + command_name_ + "'";
        if (!child_exited())
            return name + " closed its terminal";
        if (WIFSIGNALED(status_))
            return name + " was ended by signal " + std::to_string(WTERMSIG(status_)) + " (" +
                   strsignal(WTERMSIG(status_)) + ")";
        return name + " ended (exit status " + std::to_string(WEXITSTATUS(status_)) + ")";
    }

private:
    // Reaps the command once; its pid is never signalled after that, since
    // the number may belong to another process by then.
    bool child_exited()
    {
        if (!exited_) {
            pid_t done = waitpid(child_, &status_, WNOHANG);
            exited_ = done == child_ || (done < 0 && errno == ECHILD);
        }
        return exited_;
    }

    // The command's end closes its terminal a moment before it can be
    // reaped; the line is gone once it has been, so the user is told how it
    // ended, or once the grace is over for a command that runs on without
    // its terminal.
    int hung_up()
    {
        if (!hung_up_) {
            hung_up_ = true;
            hung_up_at_ = clock_ms();
        }
        return child_exited() || deadline_passed(clock_ms(), hung_up_at_ + kReapGraceMs) ? EIO : 0;
    }

    // The first use of the line after its set-up lets the command start.
    void release() const
    {
        if (gate_ >= 0) {
            close(gate_);
            gate_ = -1;
        }
    }

    int master_;
    pid_t child_;
    mutable int gate_;  // write end of the pipe the command waits on
    bool exited_ = false;
    int status_ = 0;  // as waitpid gave it, once exited_
    bool hung_up_ = false;
    std::uint32_t hung_up_at_ = 0;
    std::string command_name_;
    DeviceControlBlock dcb_;
};

}  // namespace

std::unique_ptr<LineDevice> open_exec_device(const std::string& command, int& error)
{
    error = 0;
    if (command.empty()) {
        error = EINVAL;
        return nullptr;
    }
    std::vector<std::string> env = command_environment();
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};

    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, &kWindowSize) != 0) {
        error = errno;
        return nullptr;
    }
    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0) {
        error = errno;
        close(slave);
        close(master);
        return nullptr;
    }
    pid_t child = -1;
    if (fcntl(master, F_SETFL, O_NONBLOCK) == 0 && fcntl(master, F_SETFD, FD_CLOEXEC) == 0)
        child = fork();
    if (child == 0) {
        close(gate[1]);
        run_command(slave, gate[0], argv, envp.data());
    }
    int fork_error = errno;
    close(gate[0]);
    if (child < 0) {
        close(gate[1]);
        close(slave);
        close(master);
        error = fork_error;
        return nullptr;
    }
    // Only the command holds the slave now, so its end hangs the master up.
    close(slave);
    return std::make_unique<ExecDevice>(master, child, gate[1], command_name(command));
}

}  // namespace zem
