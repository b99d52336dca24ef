#include "comm/device_net.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "comm/clock.h"
#include "comm/line_termios.h"
#include "comm/net_spec.h"
#include "comm/rfc2217.h"
#include "comm/telnet.h"
#include "shell/ws.h"

namespace zem {

namespace {

// What the line takes before it says it is full: bytes not yet on the
// wire are few, so a break or a DTR change is not queued behind a paste.
constexpr std::uint16_t kQueueSize = 16384;
// A dead peer is found within about a minute.
constexpr int kKeepIdleSeconds = 30;
constexpr int kKeepIntervalSeconds = 10;
constexpr int kKeepProbes = 3;

// The name's addresses, looked up on a thread of its own; the eventfd
// becomes readable when they are in. Whoever lets go last frees it, so a
// cancelled connect leaves the thread nothing closed under it.
struct Lookup {
    std::string host;
    std::string port;
    int ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int status = 0;
    addrinfo* addresses = nullptr;
    ~Lookup()
    {
        if (addresses)
            freeaddrinfo(addresses);
        if (ready >= 0)
            close(ready);
    }
};

void look_up(const std::shared_ptr<Lookup>& lookup)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    lookup->status = getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &hints, &lookup->addresses);
    const std::uint64_t one = 1;
    // The write publishes what the lookup found: the reader reads after it.
    [[maybe_unused]] const ssize_t n = ::write(lookup->ready, &one, sizeof one);
}

enum class Waited { ready, cancelled, timed_out };

// Waits for the descriptor with the window alive; Escape (or a quit) cancels.
Waited wait_connecting(int fd, WaitFor what, std::uint32_t deadline)
{
    for (;;) {
        QueuedMessage m;
        while (!ws_quit_pending() && ws_peek_msg(m, kNoWindow, false)) {
            if (ws_is_escape_key(m)) {
                ws_peek_msg(m, kNoWindow, true);
                return Waited::cancelled;
            }
            pump_messages();
        }
        if (ws_quit_pending())
            return Waited::cancelled;
        if (descriptor_ready(fd, what, 0))
            return Waited::ready;
        if (deadline_passed(clock_ms(), deadline))
            return Waited::timed_out;
        ws_wait(fd, what, deadline);
    }
}

// The words for a failed connect.
std::string connect_failure(int error, const std::string& where)
{
    switch (error) {
    case ECONNREFUSED: return "Connection refused by " + where;
    case ETIMEDOUT:
        return "No answer from " + where + " within " + std::to_string(kConnectTimeoutMs / 1000) + " seconds";
    default: return "Cannot connect to " + where + ": " + std::strerror(error);
    }
}

void set_socket_options(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds, sizeof kKeepIntervalSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepProbes, sizeof kKeepProbes);
}

// Tries each address in turn until one connects or the time is up; the
// connected socket, or -1 with error set (ECANCELED: the user stopped it).
int connect_any(const addrinfo* addresses, std::uint32_t deadline, int& error)
{
    error = EHOSTUNREACH;
    for (const addrinfo* a = addresses; a; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            const Waited waited = wait_connecting(fd, WaitFor::output, deadline);
            if (waited != Waited::ready) {
                close(fd);
                error = waited == Waited::cancelled ? ECANCELED : ETIMEDOUT;
                return -1;
            }
            socklen_t size = sizeof rc;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &rc, &size) != 0)
                rc = errno;
            errno = rc;
        }
        if (rc == 0) {
            set_socket_options(fd);
            return fd;
        }
        error = errno;
        close(fd);
    }
    return -1;
}

class NetDevice final : public LineDevice {
public:
    NetDevice(int fd, NetSpec spec) : fd_(fd), spec_(std::move(spec)), where_(host_and_port(spec_))
    {
        if (spec_.kind == NetKind::tcp)
            return;
        telnet_ = std::make_unique<Telnet>(spec_.kind == NetKind::rfc2217);
        if (spec_.kind == NetKind::rfc2217) {
            control_ = std::make_unique<ComPortControl>(
                [this](const std::vector<std::uint8_t>& payload) { telnet_->subnegotiate(telnet::kComPort, payload); });
            telnet_->on_com_port = [this](bool agreed) { control_->negotiated(agreed, clock_ms()); };
            telnet_->on_com_port_data = [this](const std::vector<std::uint8_t>& payload) {
                control_->received(payload);
            };
            control_->offered(clock_ms());
        }
        telnet_->start();
        flush();
    }

    ~NetDevice() override { close(fd_); }

    bool is_character_device() const override { return true; }

    // On a raw or plain Telnet line the speed and framing are the server's
    // to set; they are kept, not refused, so the port opens as any other.
    int set_baud(std::uint32_t bits_per_second) override
    {
        if (control_)
            control_->set_baud(bits_per_second, clock_ms());
        return flush();
    }

    int set_line_control(std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) override
    {
        if (!line_control_known(bits, parity, stop))
            return EINVAL;
        // On the wire: 1 one stop bit, 2 two, 3 one and a half.
        const int wire_stop = stop == kOneAndHalfStopBits ? 3 : stop == 2 ? 2 : 1;
        if (control_)
            control_->set_framing(bits, parity, wire_stop, clock_ms());
        return flush();
    }

    int get_dcb(DeviceControlBlock& dcb) override
    {
        dcb = dcb_;
        return 0;
    }

    int set_dcb(const DeviceControlBlock& dcb) override
    {
        dcb_ = dcb;
        if (control_) {
            const int flow = (dcb.flow_replace & kRtsMask) == kRtsHeldOn ? 1
                             : dcb.flow_replace & (kAutoTransmitFlow | kAutoReceiveFlow) ? 0
                                                                                          : 2;
            control_->set_flow(flow, clock_ms());
        }
        return flush();
    }

    int rx_queue(QueueCount& count) override
    {
        count = {0, kQueueSize};
        if (int rc = flush())
            return rc;
        if (control_)
            control_->check_replies(clock_ms());
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) < 0)
            return errno;
        int waiting = 0;
        if (ioctl(fd_, FIONREAD, &waiting) != 0)
            return errno;
        // Readable with nothing to read: the far end has closed, or failed.
        if (waiting == 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)))
            waiting = 1;
        count.waiting = std::uint16_t(std::min(waiting, 0xFFFF));
        return 0;
    }

    int tx_queue(QueueCount& count) override
    {
        count = {0, kQueueSize};
        if (int rc = flush())
            return rc;
        count.waiting = std::uint16_t(std::min<std::size_t>(out().size(), kQueueSize));
        // Held by the server, nothing goes: the line is full.
        if (control_ && control_->suspended())
            count.waiting = kQueueSize;
        return 0;
    }

    int read(std::uint8_t* buffer, int max, int& got) override
    {
        got = 0;
        if (gone_ != 0)
            return gone_;
        ssize_t n;
        do
            n = recv(fd_, buffer, std::size_t(max), MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        if (n < 0)
            return lost(errno);
        if (n == 0) {
            reason_ = where_ + " closed the connection";
            return gone_ = EIO;
        }
        // The data is never longer than what carried it: decoded in place.
        got = telnet_ ? int(telnet_->decode(buffer, std::size_t(n), buffer)) : int(n);
        return flush();
    }

    int write(const std::uint8_t* bytes, int count, int& written) override
    {
        written = 0;
        if (int rc = flush())
            return rc;
        if (out().size() >= kQueueSize || (control_ && control_->suspended()))
            return 0;
        if (telnet_)
            telnet_->encode(bytes, std::size_t(count));
        else
            raw_out_.insert(raw_out_.end(), bytes, bytes + count);
        written = count;
        return flush();
    }

    // With COM port control a break is held as long as asked; a plain
    // Telnet line sends the Telnet break once.
    int set_break(bool on) override
    {
        if (control_ && control_->agreed())
            control_->set_break(on, clock_ms());
        else if (telnet_ && on)
            telnet_->command(telnet::kBrk);
        else if (!telnet_)
            return ENOTSUP;
        return flush();
    }

    int set_dtr(bool on) override
    {
        if (!control_ || !control_->agreed())
            return ENOTSUP;
        control_->set_dtr(on, clock_ms());
        return flush();
    }

    // Connected is carrier; with COM port control the server's report of
    // the port's modem lines, once it has made one.
    int modem_input(std::uint8_t& signals) override
    {
        signals = kCarrierDetect | kDataSetReady | kClearToSend;
        if (gone_ != 0)
            signals = 0;
        else if (control_ && control_->agreed() && control_->modem_state())
            signals = *control_->modem_state() & (kCarrierDetect | kRingIndicator | kDataSetReady | kClearToSend);
        return 0;
    }

    int com_error(std::uint16_t& word) override
    {
        word = control_ && control_->take_line_error() ? 1 : 0;
        return 0;
    }

    int flush_input() override { return 0; }
    int wait_descriptor() const override { return fd_; }

    std::string gone_reason(int) override { return reason_; }

    void set_screen(const LineScreen& screen) override
    {
        if (telnet_) {
            telnet_->set_screen(screen);
            flush();
        }
    }

    std::string line_status() override
    {
        if (!control_)
            return net_kind_name(spec_.kind);
        std::string text = control_->agreed() ? "rfc2217" : "telnet";
        if (const std::string line = control_->reported_line(); control_->agreed() && !line.empty())
            text += " " + line;
        if (!control_->note().empty())
            text += ", " + control_->note();
        return text;
    }

private:
    std::vector<std::uint8_t>& out() { return telnet_ ? telnet_->wire() : raw_out_; }

    int lost(int error)
    {
        reason_ = "the connection to " + where_ + " was lost: " + std::strerror(error);
        return gone_ = EIO;
    }

    // Puts what waits on the wire, as much as the socket takes now.
    int flush()
    {
        if (gone_ != 0)
            return gone_;
        std::vector<std::uint8_t>& bytes = out();
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0) {
                bytes.clear();
                return lost(errno);
            }
            sent += std::size_t(n);
        }
        bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(sent));
        return 0;
    }

    int fd_;
    NetSpec spec_;
    std::string where_;
    std::unique_ptr<Telnet> telnet_;
    std::unique_ptr<ComPortControl> control_;
    std::vector<std::uint8_t> raw_out_;
    DeviceControlBlock dcb_;
    int gone_ = 0;
    std::string reason_;
};

std::string connecting_to;

}  // namespace

const std::string& net_connecting()
{
    return connecting_to;
}

std::unique_ptr<LineDevice> open_net_device(const std::string& text, int& error, std::string& failure)
{
    error = EINVAL;
    const std::optional<NetSpec> spec = parse_net_spec(text, failure);
    if (!spec)
        return nullptr;
    // The loop runs while this connects: a second open meanwhile waits its turn.
    if (!connecting_to.empty()) {
        error = EBUSY;
        failure = "Already connecting to " + connecting_to;
        return nullptr;
    }
    const std::string where = host_and_port(*spec);
    connecting_to = where;
    struct Done {
        ~Done() { connecting_to.clear(); }
    } done;
    const std::uint32_t deadline = clock_ms() + kConnectTimeoutMs;
    auto lookup = std::make_shared<Lookup>();
    lookup->host = spec->host;
    lookup->port = std::to_string(spec->port);
    if (lookup->ready < 0) {
        error = errno;
        failure = connect_failure(error, where);
        return nullptr;
    }
    std::thread(look_up, lookup).detach();
    if (const Waited waited = wait_connecting(lookup->ready, WaitFor::input, deadline); waited != Waited::ready) {
        error = waited == Waited::cancelled ? ECANCELED : ETIMEDOUT;
        failure = error == ECANCELED ? "" : connect_failure(error, where);
        return nullptr;
    }
    if (lookup->status != 0) {
        error = EHOSTUNREACH;
        failure = "Cannot find the host '" + spec->host + "': " + gai_strerror(lookup->status);
        return nullptr;
    }
    const int fd = connect_any(lookup->addresses, deadline, error);
    if (fd < 0) {
        failure = error == ECANCELED ? "" : connect_failure(error, where);
        return nullptr;
    }
    error = 0;
    return std::make_unique<NetDevice>(fd, *spec);
}

}  // namespace zem
