#include "comm/device_exec.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace zem {

namespace {

struct SpeedCode {
    std::uint16_t bits_per_second;
    speed_t code;
};

const SpeedCode kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},   {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800}, {2400, B2400}, {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
};

// Indexed by the line-control parity code: none, odd, even, mark, space.
const tcflag_t kParityFlags[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR, PARENB | CMSPAR};

constexpr std::uint16_t kQueueSize = 4096;
constexpr winsize kWindowSize = {24, 80, 0, 0};
constexpr const char* kTerm = "TERM=vt220";
constexpr int kHangupChecks = 100;
constexpr long kHangupCheckNs = 10'000'000;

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

[[noreturn]] void run_command(int slave, const char* const argv[], char* const envp[])
{
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        dup2(slave, fd);
    close_range(STDERR_FILENO + 1, ~0U, 0);
    execve("/bin/sh", const_cast<char* const*>(argv), envp);
    _exit(127);
}

class ExecDevice final : public LineDevice {
public:
    ExecDevice(int master, pid_t child) : master_(master), child_(child)
    {
        termios tio;
        if (tcgetattr(master_, &tio) == 0)
            read_flow(tio);
    }

    ~ExecDevice() override
    {
        // Closing the master hangs the session up; the group signal reaches
        // what the hang-up does not, and a command that ignores both is killed.
        close(master_);
        if (exited_)
            return;
        kill(-child_, SIGHUP);
        const timespec pause{0, kHangupCheckNs};
        for (int check = 0; check < kHangupChecks && !child_exited(); ++check)
            nanosleep(&pause, nullptr);
        if (exited_)
            return;
        kill(-child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    bool is_character_device() const override { return true; }

    int set_baud(std::uint16_t bits_per_second) override
    {
        for (const SpeedCode& speed : kSpeeds) {
            if (speed.bits_per_second != bits_per_second)
                continue;
            termios tio;
            if (tcgetattr(master_, &tio) != 0)
                return errno;
            cfsetispeed(&tio, speed.code);
            cfsetospeed(&tio, speed.code);
            return apply(tio);
        }
        return EINVAL;
    }

    int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) override
    {
        if ((bits != 7 && bits != 8) || parity >= std::size(kParityFlags) || (stop != 0 && stop != 2))
            return EINVAL;
        termios tio;
        if (tcgetattr(master_, &tio) != 0)
            return errno;
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        tio.c_cflag |= (bits == 7 ? CS7 : CS8) | kParityFlags[parity] | (stop == 2 ? CSTOPB : 0);
        return apply(tio);
    }

    int get_dcb(DeviceControlBlock& dcb) override
    {
        dcb = dcb_;
        return 0;
    }

    int set_dcb(const DeviceControlBlock& dcb) override
    {
        termios tio;
        if (tcgetattr(master_, &tio) != 0)
            return errno;
        tio.c_iflag &= ~(IXON | IXOFF);
        if (dcb.flow_replace & kAutoTransmitFlow)
            tio.c_iflag |= IXON;
        if (dcb.flow_replace & kAutoReceiveFlow)
            tio.c_iflag |= IXOFF;
        tio.c_cc[VSTART] = dcb.xon;
        tio.c_cc[VSTOP] = dcb.xoff;
        tio.c_cflag &= ~CRTSCTS;
        if ((dcb.flow_replace & kRtsMask) == kRtsHeldOn)
            tio.c_cflag |= CRTSCTS;
        if (int error = apply(tio))
            return error;
        dcb_ = dcb;
        return 0;
    }

    // Once the command and everything else holding the line have gone and
    // their last output has been read, the line is gone.
    int rx_queue(QueueCount& count) override
    {
        count = {0, kQueueSize};
        // The poll comes first: it also brings in output still on its way.
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 0) < 0)
            return errno;
        int waiting = 0;
        if (ioctl(master_, FIONREAD, &waiting) != 0)
            return errno;
        if (waiting == 0 && (p.revents & POLLHUP))
            return EIO;
        count.waiting = std::uint16_t(std::min(waiting, 0xFFFF));
        return 0;
    }

    int tx_queue(QueueCount& count) override
    {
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

    // A pseudo-terminal has no line to hold in break.
    int set_break(bool) override { return 0; }

    int modem_input(std::uint8_t& signals) override
    {
        signals = child_exited() ? 0 : kCarrierDetect;
        return 0;
    }

    int com_event(std::uint16_t& word) override
    {
        word = 0;
        return 0;
    }

    int com_error(std::uint16_t& word) override
    {
        word = 0;
        return 0;
    }

    int flush_input() override { return tcflush(master_, TCIFLUSH) == 0 ? 0 : errno; }

    int wait_descriptor() const override { return master_; }

private:
    // Reaps the command once; its pid is never signalled after that, since
    // the number may belong to another process by then.
    bool child_exited()
    {
        if (!exited_) {
            pid_t done = waitpid(child_, nullptr, WNOHANG);
            exited_ = done == child_ || (done < 0 && errno == ECHILD);
        }
        return exited_;
    }

    int apply(const termios& tio) { return tcsetattr(master_, TCSANOW, &tio) == 0 ? 0 : errno; }

    void read_flow(const termios& tio)
    {
        dcb_.flow_replace = std::uint8_t(((tio.c_iflag & IXON) ? kAutoTransmitFlow : 0) |
                                         ((tio.c_iflag & IXOFF) ? kAutoReceiveFlow : 0) |
                                         ((tio.c_cflag & CRTSCTS) ? kRtsHeldOn : 0));
        dcb_.xon = tio.c_cc[VSTART];
        dcb_.xoff = tio.c_cc[VSTOP];
    }

    int master_;
    pid_t child_;
    bool exited_ = false;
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
    pid_t child = -1;
    if (fcntl(master, F_SETFL, O_NONBLOCK) == 0 && fcntl(master, F_SETFD, FD_CLOEXEC) == 0)
        child = fork();
    if (child == 0)
        run_command(slave, argv, envp.data());
    if (child < 0) {
        error = errno;
        close(slave);
        close(master);
        return nullptr;
    }
    // Only the command holds the slave now, so its end hangs the master up.
    close(slave);
    return std::make_unique<ExecDevice>(master, child);
}

}  // namespace zem
