#include "comm/device_tty.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "comm/kernel_termios.h"
#include "comm/line_termios.h"

namespace zem {

namespace {

constexpr std::uint16_t kQueueSize = 4096;
constexpr int kMaxReported = 0xFFFF;

// Bits of the line-error word.
constexpr std::uint16_t kReceiveQueueOverrun = 0x0001;
constexpr std::uint16_t kHardwareOverrun = 0x0002;
constexpr std::uint16_t kParityError = 0x0004;
constexpr std::uint16_t kFramingError = 0x0008;

int result(int rc)
{
    return rc == 0 ? 0 : errno;
}

void make_raw(termios& t)
{
    cfmakeraw(&t);
    t.c_iflag &= ~(IXOFF | IXANY | INPCK);
    t.c_cflag &= ~CRTSCTS;
    // CLOCAL stays: carrier is watched through the modem lines, and a carrier
    // drop would otherwise hang the descriptor up for good.
    t.c_cflag |= CLOCAL | CREAD | HUPCL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

// With VMIN 0 a read of an empty line and of a hung-up one both return 0,
// and a line whose far end has gone counts nothing yet polls readable.
bool hung_up(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

std::uint16_t reported(int count)
{
    return std::uint16_t(std::clamp(count, 0, kMaxReported));
}

// Raises or drops modem lines; ENOTSUP on a line that has none to drive
// (a pty, some adapters).
int modem_lines(int fd, unsigned long request, int lines)
{
    if (ioctl(fd, request, &lines) == 0)
        return 0;
    return errno == ENOTTY || errno == EINVAL ? ENOTSUP : errno;
}

struct ModemSignal {
    int line;
    std::uint8_t signal;
};

constexpr ModemSignal kModemSignals[] = {
    {TIOCM_CTS, kClearToSend},
    {TIOCM_DSR, kDataSetReady},
    {TIOCM_RNG, kRingIndicator},
    {TIOCM_CAR, kCarrierDetect},
};

class TtyDevice final : public LineDevice {
public:
    TtyDevice(int fd, std::string path) : fd_(fd), tty_(isatty(fd) == 1), path_(std::move(path)) {}

    ~TtyDevice() override
    {
        // The port goes back to what it was, speed and all; its HUPCL, as
        // the user left it, says whether closing drops DTR.
        if (saved_)
            restore_line(fd_, saved_line_);
        // A pty's exclusive flag outlives our descriptor.
        if (exclusive_)
            ioctl(fd_, TIOCNXCL);
        // A child between fork and exec still shares the descriptor.
        flock(fd_, LOCK_UN);
        close(fd_);
    }

    int take_line()
    {
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? EBUSY : errno;
        if (ioctl(fd_, TIOCEXCL) != 0)
            return errno;
        exclusive_ = true;
        if (int rc = save_line(fd_, saved_line_))
            return rc;
        saved_ = true;
        termios t;
        if (tcgetattr(fd_, &t) != 0)
            return errno;
        make_raw(t);
        if (tcsetattr(fd_, TCSANOW, &t) != 0)
            return errno;
        read_flow(t, dcb_);
        // A program before us may have left them down.
        modem_lines(fd_, TIOCMBIS, TIOCM_DTR | TIOCM_RTS);
        // The driver counts errors for the port's whole life. Ptys and some
        // adapters keep no counters: they are not asked again on every read.
        counters_ = ioctl(fd_, TIOCGICOUNT, &counts_) == 0 || (errno != ENOTTY && errno != EINVAL);
        return 0;
    }

    bool is_character_device() const override { return tty_; }

    int set_baud(std::uint32_t bits_per_second) override
    {
        return set_line_speed(fd_, bits_per_second);
    }

    int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) override
    {
        if (!line_control_known(bits, parity, stop))
            return EINVAL;
        return change_termios(fd_, [&](termios& t) {
            put_line_control(t, bits, parity, stop);
            // Parity errors reach the driver's counters only when checked.
            t.c_iflag &= ~INPCK;
            if (parity != 0)
                t.c_iflag |= INPCK;
        });
    }

    int get_dcb(DeviceControlBlock& dcb) override
    {
        dcb = dcb_;
        return 0;
    }

    int set_dcb(const DeviceControlBlock& dcb) override
    {
        int rc = apply_flow(fd_, dcb);
        if (rc != 0)
            return rc;
        dcb_ = dcb;
        // With RTS/CTS flow the driver moves RTS as its input fills; without,
        // RTS stays up, whatever that flow left it at.
        if ((dcb.flow_replace & kRtsMask) != kRtsHeldOn)
            modem_lines(fd_, TIOCMBIS, TIOCM_RTS);
        return 0;
    }

    int rx_queue(QueueCount& count) override
    {
        count = {0, kQueueSize};
        int waiting = 0;
        if (ioctl(fd_, FIONREAD, &waiting) != 0)
            return errno;
        if (waiting == 0 && hung_up(fd_))
            return EIO;
        count.waiting = reported(waiting);
        return 0;
    }

    int tx_queue(QueueCount& count) override
    {
        count = {0, kQueueSize};
        int waiting = 0;
        if (ioctl(fd_, TIOCOUTQ, &waiting) != 0)
            return errno;
        count.waiting = reported(waiting);
        // Some drivers (a pseudo-terminal's among them) count nothing while
        // their buffer is full: a line that takes no byte has no room.
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) == 0)
            count.waiting = kQueueSize;
        return 0;
    }

    int read(std::uint8_t* buffer, int max, int& got) override
    {
        got = 0;
        ssize_t n = ::read(fd_, buffer, std::size_t(std::max(max, 0)));
        if (n < 0)
            return errno == EAGAIN ? 0 : errno;
        if (n == 0)
            return hung_up(fd_) ? EIO : 0;
        got = int(n);
        return 0;
    }

    int write(const std::uint8_t* bytes, int count, int& written) override
    {
        written = 0;
        ssize_t n = ::write(fd_, bytes, std::size_t(std::max(count, 0)));
        if (n < 0)
            return errno == EAGAIN ? 0 : errno;
        written = int(n);
        return 0;
    }

    int set_break(bool on) override { return result(ioctl(fd_, on ? TIOCSBRK : TIOCCBRK)); }

    int set_dtr(bool on) override { return modem_lines(fd_, on ? TIOCMBIS : TIOCMBIC, TIOCM_DTR); }

    int modem_input(std::uint8_t& signals) override
    {
        signals = 0;
        int lines = 0;
        if (ioctl(fd_, TIOCMGET, &lines) != 0)
            return errno;
        for (const ModemSignal& s : kModemSignals)
            if (lines & s.line)
                signals |= s.signal;
        return 0;
    }

    int com_error(std::uint16_t& word) override
    {
        word = 0;
        if (!counters_)
            return 0;
        serial_icounter_struct now{};
        if (ioctl(fd_, TIOCGICOUNT, &now) != 0)
            // Ptys and some adapters keep no counters: no line errors there.
            return errno == ENOTTY || errno == EINVAL ? 0 : errno;
        if (now.buf_overrun != counts_.buf_overrun)
            word |= kReceiveQueueOverrun;
        if (now.overrun != counts_.overrun)
            word |= kHardwareOverrun;
        if (now.parity != counts_.parity)
            word |= kParityError;
        if (now.frame != counts_.frame)
            word |= kFramingError;
        counts_ = now;
        return 0;
    }

    int flush_input() override { return result(tcflush(fd_, TCIFLUSH)); }

    int resume_output() override { return result(tcflow(fd_, TCOON)); }

    int wait_descriptor() const override { return fd_; }

    // An unplugged adapter or a hung-up line, said with the port's name.
    std::string gone_reason(int error) override { return path_ + ": " + std::strerror(error); }

    // An adapter unplugged and plugged in again comes back at its path.
    ReturnWay return_way() const override { return ReturnWay::path_appears; }

private:
    int fd_;
    bool tty_;
    bool exclusive_ = false;
    bool counters_ = true;
    bool saved_ = false;
    SavedLine saved_line_;
    DeviceControlBlock dcb_;
    serial_icounter_struct counts_{};
    std::string path_;
};

}  // namespace

std::unique_ptr<LineDevice> open_tty_device(const std::string& path, int& error)
{
    error = 0;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    auto device = std::make_unique<TtyDevice>(fd, path);
    if (!device->is_character_device())
        return device;
    error = device->take_line();
    if (error != 0)
        return nullptr;
    return device;
}

}  // namespace zem
