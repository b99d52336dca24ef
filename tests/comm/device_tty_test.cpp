#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "comm/device_tty.h"
#include "comm/kernel_termios.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// An upper limit for poll, not a delay: the wait ends as soon as there is input.
constexpr int kArrivalMs = 5000;

auto fields(const DeviceControlBlock& d)
{
    return std::tie(d.write_timeout, d.read_timeout, d.handshake, d.flow_replace, d.timeout_flags,
                    d.error_char, d.break_char, d.xon, d.xoff);
}

// A pseudo-terminal pair: the device opens the slave by its name, the test
// plays the far end on the master and inspects the slave's termios.
class TtyDeviceTest : public PtyPairTest {
protected:
    // Uses EXPECT because ASSERT needs a void function. The result can therefore be null, and
    // callers check it before use.
    std::unique_ptr<LineDevice> open_device()
    {
        int error = -1;
        auto device = open_tty_device(path_, error);
        EXPECT_EQ(error, 0);
        EXPECT_NE(device, nullptr);
        return device;
    }

    void send(const std::string& bytes) const
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // The kernel hands bytes across the pair a little after write returns, so a count or flush
    // made at once could still find nothing.
    static void await(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, kArrivalMs), 1);
    }
};

TEST_F(TtyDeviceTest, OpensRawLocalNonBlockingAndExclusive)
{
    // Everything the device should change starts out the opposite way, so the checks below cannot
    // pass on settings that happened to be right.
    termios cooked = line();
    cooked.c_iflag |= IXON | IXOFF | ICRNL;
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_oflag |= OPOST;
    cooked.c_cflag |= CRTSCTS;
    cooked.c_cflag &= ~(CLOCAL | HUPCL);
    cooked.c_cc[VSTART] = 0x01;
    cooked.c_cc[VSTOP] = 0x02;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &cooked), 0);

    auto device = open_device();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->is_character_device());
    termios t = line();
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    // CRTSCTS is in the mask but not in the expected value: the other three must be on and this
    // one off.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL | CRTSCTS), tcflag_t(CLOCAL | CREAD | HUPCL));
    // With both at 0, a read returns at once with whatever is there, even nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_NE(fcntl(device->wait_descriptor(), F_GETFL) & O_NONBLOCK, 0);

    DeviceControlBlock dcb;
    ASSERT_EQ(device->get_dcb(dcb), 0);
    // The start and stop characters come from the line as it was found; the other fields have
    // their defaults.
    EXPECT_EQ(fields(dcb), fields(DeviceControlBlock{.xon = 0x01, .xoff = 0x02}));

    int exclusive = 0;
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    int error = 0;
    EXPECT_EQ(open_tty_device(path_, error), nullptr);
    EXPECT_EQ(error, EBUSY);

    // The test's own slave_ keeps the terminal alive, so the exclusive mark would outlast the
    // device if closing did not clear it, and the next open would fail with EBUSY.
    device.reset();
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_NE(open_device(), nullptr);
}

using TtyDeviceFileTest = TempDirTest;

// Opening succeeds for things that are not terminals, so the caller must ask is_character_device.
// Even /dev/null, a character device to the kernel, answers false.
TEST_F(TtyDeviceFileTest, NonTtysOpenAsNoCharacterDeviceAndMissingPathsFail)
{
    make_file("plain", "text");
    const struct {
        std::string path;
        bool opens;
        int error;
    } cases[] = {
        {path("plain"), true, 0}, {"/dev/null", true, 0}, {path("missing"), false, ENOENT}};
    for (const auto& c : cases) {
        int error = -1;
        auto device = open_tty_device(c.path, error);
        EXPECT_EQ(device != nullptr, c.opens) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        if (device) {
            EXPECT_FALSE(device->is_character_device()) << c.path;
        }
    }
}

// Speeds with a B-constant go by it, so that programs that know only those
// read them back; any other goes by number. 0 would hang the line up.
TEST_F(TtyDeviceTest, SpeedsReachTheLineAndZeroIsRefused)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    constexpr speed_t kByNumber = CBAUDEX;  // the kernel's BOTHER
    const struct {
        std::uint32_t bits_per_second;
        int rc;
        std::uint32_t on_line;
        speed_t code;
    } cases[] = {
        {300, 0, 300, B300},
        {19200, 0, 19200, B19200},
        {115200, 0, 115200, B115200},
        {230400, 0, 230400, B230400},
        {1000000, 0, 1000000, B1000000},
        {14400, 0, 14400, kByNumber},
        {250000, 0, 250000, kByNumber},
        {0, EINVAL, 250000, kByNumber},
        {921600, 0, 921600, B921600},
        {12000000, 0, 12000000, kByNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits_per_second);
        EXPECT_EQ(device->set_baud(c.bits_per_second), c.rc);
        std::uint32_t output = 0, input = 0;
        ASSERT_EQ(get_line_speed(slave_, output, input), 0);
        EXPECT_EQ(output, c.on_line);
        EXPECT_EQ(input, c.on_line);
        termios t = line();
        EXPECT_EQ(cfgetospeed(&t), c.code);
        EXPECT_EQ(cfgetispeed(&t), c.code);
    }
}

// The settings the port had before, speed by number included, come back
// when it is closed, however it was set meanwhile.
TEST_F(TtyDeviceTest, ClosingRestoresThePortAsItWas)
{
    termios before = line();
    before.c_iflag |= ICRNL | IXON;
    before.c_lflag |= ECHO | ICANON | ISIG;
    before.c_oflag |= OPOST | ONLCR;
    before.c_cflag &= ~(CLOCAL | HUPCL);
    before.c_cc[VMIN] = 1;
    before.c_cc[VSTART] = 0x01;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
    for (std::uint32_t speed : {9600u, 31250u}) {
        SCOPED_TRACE(speed);
        ASSERT_EQ(set_line_speed(slave_, speed), 0);
        SavedLine was, now;
        ASSERT_EQ(save_line(slave_, was), 0);

        auto device = open_device();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->set_baud(115200), 0);
        ASSERT_EQ(device->set_line_control(7, 1, 2), 0);
        ASSERT_EQ(device->set_dcb({.flow_replace = 0x48}), 0);
        ASSERT_EQ(save_line(slave_, now), 0);
        EXPECT_NE(std::memcmp(now.settings, was.settings, sizeof was.settings), 0);
        device.reset();

        ASSERT_EQ(save_line(slave_, now), 0);
        EXPECT_EQ(std::memcmp(now.settings, was.settings, sizeof was.settings), 0);
        termios after = line();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cc[VMIN], 1);
        std::uint32_t output = 0, input = 0;
        ASSERT_EQ(get_line_speed(slave_, output, input), 0);
        EXPECT_EQ(output, speed);
    }
}

// A pty forces CS8 and clears PARENB whatever it is given, so the size and
// the parity enable cannot be seen here; the other bits show the mapping.
TEST_F(TtyDeviceTest, LineControlReachesTheLineAndBadCodesAreRefused)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    constexpr tcflag_t kShown = PARODD | CMSPAR | CSTOPB;
    // Parity 1 is odd (PARODD), 2 even, 3 and 4 add CMSPAR with and without PARODD; stop codes 1
    // and 2 both give CSTOPB. INPCK is on exactly when parity is not 0. The refused rows at the
    // end expect what the last accepted one, 7-2-2, left behind.
    const struct {
        std::uint8_t bits, parity, stop;
        int rc;
        tcflag_t cflag;
        bool checked;
    } cases[] = {
        {7, 1, 0, 0, PARODD, true},           {8, 2, 2, 0, CSTOPB, true},
        {7, 4, 0, 0, CMSPAR, true},           {8, 3, 1, 0, PARODD | CMSPAR | CSTOPB, true},
        {8, 0, 0, 0, 0, false},               {7, 2, 2, 0, CSTOPB, true},
        {6, 0, 0, EINVAL, CSTOPB, true},      {9, 0, 0, EINVAL, CSTOPB, true},
        {8, 5, 0, EINVAL, CSTOPB, true},      {8, 0, 3, EINVAL, CSTOPB, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bits) << int(c.parity) << int(c.stop));
        EXPECT_EQ(device->set_line_control(c.bits, c.parity, c.stop), c.rc);
        termios t = line();
        EXPECT_EQ(t.c_cflag & kShown, c.cflag);
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.checked);
    }
}

TEST_F(TtyDeviceTest, ControlBlockSetsFlowAndComesBackAsSet)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    // Bit 0x01 turns on IXON and 0x02 IXOFF. Of the top two bits, 0x40 alone means CRTSCTS: 0x48
    // sets it, 0xC8 does not.
    const struct {
        DeviceControlBlock dcb;
        tcflag_t iflag;
        bool hardware;
    } cases[] = {
        {{.flow_replace = 0x0B}, IXON | IXOFF, false},
        {{.write_timeout = 1234, .read_timeout = 77, .handshake = 0x09, .flow_replace = 0x48,
          .timeout_flags = 0x04, .error_char = 0x3F, .break_char = 0x21, .xon = 0x05, .xoff = 0x06},
         0, true},
        {{.flow_replace = 0x01, .xon = 0x01, .xoff = 0x02}, IXON, false},
        {{.flow_replace = 0x82}, IXOFF, false},
        {{.flow_replace = 0xC8}, 0, false},
        {{.flow_replace = 0x08}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.dcb.flow_replace));
        ASSERT_EQ(device->set_dcb(c.dcb), 0);
        DeviceControlBlock back;
        ASSERT_EQ(device->get_dcb(back), 0);
        // The timeouts and most other fields have no place in these line flags, yet they must come
        // back exactly as they were set.
        EXPECT_EQ(fields(back), fields(c.dcb));
        termios t = line();
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflag);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.hardware);
        EXPECT_EQ(t.c_cc[VSTART], c.dcb.xon);
        EXPECT_EQ(t.c_cc[VSTOP], c.dcb.xoff);
    }
}

TEST_F(TtyDeviceTest, BytesPassUnchangedBothWays)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    // Bytes a cooked terminal would act on: return, newline, interrupt, start and stop, plus NUL,
    // delete and 0xFF. The length is needed because of the NUL.
    const std::string from_host("a\r\n\x03\x11\x13\0\x7f\xff", 9);
    send(from_host);
    await(device->wait_descriptor());
    QueueCount rx;
    ASSERT_EQ(device->rx_queue(rx), 0);
    EXPECT_EQ(rx.waiting, from_host.size());
    EXPECT_EQ(rx.size, 4096);

    std::uint8_t buffer[16];
    int got = -1;
    // A short read must leave the other five bytes in order for the next one.
    ASSERT_EQ(device->read(buffer, 4, got), 0);
    ASSERT_EQ(got, 4);
    int rest = -1;
    ASSERT_EQ(device->read(buffer + 4, sizeof buffer - 4, rest), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got + rest), from_host);
    // An empty line is a success with a count of 0, in contrast to a lost far end.
    ASSERT_EQ(device->read(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0);

    const std::string to_host("x\ny\r\0", 5);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(to_host.data());
    int written = -1;
    ASSERT_EQ(device->write(bytes, int(to_host.size()), written), 0);
    EXPECT_EQ(written, int(to_host.size()));
    QueueCount tx;
    ASSERT_EQ(device->tx_queue(tx), 0);
    EXPECT_EQ(tx.size, 4096);
    await(master_);
    char arrived[16];
    // If output processing were on, the newline would grow a return and six bytes would arrive
    // instead of five.
    ASSERT_EQ(read(master_, arrived, sizeof arrived), ssize_t(to_host.size()));
    EXPECT_EQ(std::string(arrived, to_host.size()), to_host);
}

TEST_F(TtyDeviceTest, FlushDiscardsWaitingInput)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    send("stale");
    // The flush can discard only what has arrived; without this wait "stale" might come in after
    // it.
    await(device->wait_descriptor());
    ASSERT_EQ(device->flush_input(), 0);
    QueueCount rx;
    ASSERT_EQ(device->rx_queue(rx), 0);
    EXPECT_EQ(rx.waiting, 0);
    send("n");
    await(device->wait_descriptor());
    std::uint8_t b = 0;
    int got = 0;
    ASSERT_EQ(device->read(&b, 1, got), 0);
    ASSERT_EQ(got, 1);
    // The new byte comes first, so nothing of the old input survived.
    EXPECT_EQ(b, 'n');
}

TEST_F(TtyDeviceTest, LostFarEndIsAnErrorNotAnEmptyLine)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    close(master_);
    // Forgets the closed descriptor, whose number the system may give to another file.
    master_ = -1;
    QueueCount rx;
    EXPECT_EQ(device->rx_queue(rx), EIO);
    std::uint8_t buffer[4];
    int got = -1;
    EXPECT_EQ(device->read(buffer, sizeof buffer, got), EIO);
    // The count is set to 0 on failure too, so a caller that adds it up does not pick up the
    // earlier -1.
    EXPECT_EQ(got, 0);
}

TEST_F(TtyDeviceTest, PtyHasNoModemLinesAndNoLineErrors)
{
    auto device = open_device();
    ASSERT_NE(device, nullptr);
    std::uint8_t signals = 0xFF;
    EXPECT_NE(device->modem_input(signals), 0);
    EXPECT_EQ(signals, 0);
    send("x");
    await(device->wait_descriptor());
    std::uint16_t word = 0xFFFF;
    EXPECT_EQ(device->com_error(word), 0);
    EXPECT_EQ(word, 0);
    word = 0xFFFF;
    EXPECT_EQ(device->com_event(word), 0);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(device->set_break(true), 0);
    EXPECT_EQ(device->set_break(false), 0);
    // Nothing to drop: the hang-up closes such a line instead.
    EXPECT_EQ(device->set_dtr(false), ENOTSUP);
}

}  // namespace
}  // namespace zem::test
