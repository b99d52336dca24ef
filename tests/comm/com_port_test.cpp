/*
 * Drives the COM port layer over three kinds of line: a pseudo-terminal for what only the kernel
 * can show, the in-memory "mem:" line for faults and exact timing, and "exec:" for a command that
 * ends. A test fills in settings and com.device_specs, and com_open applies them, either to a
 * newly opened device or to the one already open. Input passes from the device into line_intake,
 * where the reads take it; output goes straight to the device. Errors are seen as boxes in
 * headless_ws, and a device that has gone also clears com.open_port.
 */
#include "comm/com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

#include "comm/device_mem.h"
#include "comm/device_tty.h"
#include "comm/kernel_termios.h"
#include "config/settings.h"
#include "shell/status_line.h"
#include "shell/ws_headless.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// Stands for the window that asks for the open. Boxes about an open that fails are expected on it,
// while errors on a port that is or was open belong to the active window, so the two must be told
// apart.
constexpr Hwnd kOwner = 0x51;
constexpr std::uint16_t kParityError = 0x0004;

// Requires that no other box was shown since the list was last cleared. The ASSERT leaves only
// this helper, before the index into an empty list; the calling test goes on.
void expect_one_box(const std::string& text, unsigned icon, Hwnd owner)
{
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    const ShownBox& box = headless_ws.boxes[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.title, "ZEM");
    EXPECT_EQ(box.style, MB_OK | icon);
    EXPECT_EQ(box.owner, owner);
}

// Makes two control blocks comparable field by field. The tuple holds references, so the block
// passed in has to outlive it.
auto fields(const DeviceControlBlock& d)
{
    return std::tie(d.write_timeout, d.read_timeout, d.handshake, d.flow_replace, d.timeout_flags,
                    d.error_char, d.break_char, d.xon, d.xoff);
}

// Adds to what is already waiting at the device; nothing reaches the intake until the port is next
// drained or read.
void host_sends(std::string_view bytes)
{
    mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end());
}

std::string read_text(int max)
{
    // The text is cut to the count com_read returns, not at a NUL, so NUL bytes that were let
    // through can be compared as well.
    std::string buffer(std::size_t(max), '\0');
    int got = com_read(reinterpret_cast<std::uint8_t*>(buffer.data()), max);
    buffer.resize(std::size_t(got));
    return buffer;
}

// COM1 is a pseudo-terminal's slave; the test keeps the master as the far end.
class ComPortTtyTest : public PtyPairTest {
protected:
    void SetUp() override
    {
        PtyPairTest::SetUp();
        // path_ comes from the base set-up, which therefore has to run first.
        com.device_specs[0] = path_;
        active_ = create_test_window();
    }
    Hwnd active_ = kNoWindow;
};

// A pty forces CS8 and clears PARENB, so only the other line bits can be seen.
TEST_F(ComPortTtyTest, SettingsReachTheLineAndChangeOnTheOpenDevice)
{
    termios before = line();
    // Unusual start and stop characters, to see who changes them. Flow 2 in the first case must
    // leave 0x01 and 0x02 alone; flow 0 in the second sets 0x11 and 0x13, which the later cases
    // without software flow then keep.
    before.c_cc[VSTART] = 0x01;
    before.c_cc[VSTOP] = 0x02;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);

    // As the expected flags show, flow 0 is software, 1 hardware and 2 none; stop 2 sets CSTOPB;
    // parity 1 sets PARODD and 4 sets CMSPAR alone. Parity 2 sets neither, so the fourth case also
    // proves that the CMSPAR of the third was taken back.
    const struct {
        std::uint32_t baud;
        std::int16_t bits, parity, stop, flow;
        speed_t speed;
        tcflag_t cflag, iflag;
        bool hardware;
        cc_t vstart, vstop;
    } cases[] = {
        {300, 8, 0, 0, 2, B300, 0, 0, false, 0x01, 0x02},
        {115200, 7, 1, 0, 0, B115200, PARODD, IXON | IXOFF, false, 0x11, 0x13},
        {230400, 8, 4, 2, 1, B230400, CMSPAR | CSTOPB, 0, true, 0x11, 0x13},
        {1000000, 7, 2, 2, 2, B1000000, CSTOPB, 0, false, 0x11, 0x13},
    };
    int descriptor = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        settings.baud = c.baud;
        settings.bits = c.bits;
        settings.parity = c.parity;
        settings.stop = c.stop;
        settings.flow = c.flow;
        ASSERT_EQ(com_open(kOwner), 1);
        ASSERT_EQ(com.open_port, 1);
        // The number alone would not prove that the device stayed open, because a closed
        // descriptor's number is handed out again.
        if (descriptor < 0) {
            descriptor = com.port_handle->wait_descriptor();
            // A reopened device would be a new open file, without this mark.
            ASSERT_EQ(fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_APPEND), 0);
        }
        EXPECT_EQ(com.port_handle->wait_descriptor(), descriptor);
        EXPECT_NE(fcntl(descriptor, F_GETFL) & O_APPEND, 0);

        termios t = line();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        // cfgetospeed gives a speed code; this reads the rate itself, for each direction, and
        // compares it with the number in settings.
        std::uint32_t output = 0, input = 0;
        ASSERT_EQ(get_line_speed(slave_, output, input), 0);
        EXPECT_EQ(output, c.baud);
        EXPECT_EQ(input, c.baud);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB), c.cflag);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflag);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.hardware);
        EXPECT_EQ(t.c_cc[VSTART], c.vstart);
        EXPECT_EQ(t.c_cc[VSTOP], c.vstop);
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
    int error = 0;
    // The port is still open here, so a second open of the same line must be refused even within
    // one process.
    EXPECT_EQ(open_tty_device(path_, error), nullptr);
    EXPECT_EQ(error, EBUSY);
}

// A pty takes any speed but none at all, which would hang the line up.
TEST_F(ComPortTtyTest, RefusedSpeedIsReportedAndTheOpenGoesOn)
{
    // A rate outside the usual list, so finding it on the line afterwards shows that the refused 0
    // changed nothing.
    settings.baud = 250000;
    ASSERT_EQ(com_open(kOwner), 1);
    settings.baud = 0;
    settings.bits = 7;
    // The steps after the refused speed must still run, and on a pty the second stop bit is the
    // visible sign of that.
    settings.stop = 2;
    EXPECT_EQ(com_open(kOwner), 1);
    expect_one_box("Error 22 on 'Set Baud Rate'", MB_WARNING, active_);
    std::uint32_t output = 0, input = 0;
    ASSERT_EQ(get_line_speed(slave_, output, input), 0);
    EXPECT_EQ(output, 250000u);
    EXPECT_NE(line().c_cflag & CSTOPB, 0u);
}

TEST_F(ComPortTtyTest, PortHeldByAnotherOpenIsReportedAsInUse)
{
    int error = -1;
    // Kept in a variable to the end of the test: letting it go would close the line and free it
    // for com_open.
    std::unique_ptr<LineDevice> holder = open_tty_device(path_, error);
    ASSERT_NE(holder, nullptr);

    EXPECT_EQ(com_open(kOwner), 0);
    EXPECT_EQ(com.open_port, 0);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    const ShownBox& box = headless_ws.boxes[0];
    EXPECT_TRUE(box.text.starts_with("Unable to Open Port 'COM1' (e)\n")) << box.text;
    // If there were no line break, npos + 1 would wrap to 0 and the whole text would be searched.
    const std::string second_line = box.text.substr(box.text.find('\n') + 1);
    EXPECT_NE(second_line.find(path_), std::string::npos) << box.text;
    EXPECT_NE(second_line.find("in use"), std::string::npos) << box.text;
    EXPECT_EQ(box.style, MB_OK | MB_CRITICAL);
    EXPECT_EQ(box.owner, kOwner);
}

// The far end reads nothing until the line's output buffer is full, then
// drains it while the byte waits for room.
TEST_F(ComPortTtyTest, PutCharWaitsForRoomAndSendsWhenItComes)
{
    settings.flow = 2;
    ASSERT_EQ(com_open(kOwner), 1);
    // The flag belongs to this open of the slave, not to the line, so the port's own open file
    // keeps its mode while the test can fill the shared output buffer without blocking.
    ASSERT_EQ(fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK), 0);
    const char zeros[1024] = {};
    std::size_t filled = 0;
    // Room comes in pieces smaller than a block, and the kernel makes more a
    // little later: full is when not one byte fits after a pause.
    for (bool room = true; room;) {
        // Whole blocks fill most of the buffer, then single bytes take the room that is smaller
        // than a block.
        for (std::size_t size : {sizeof zeros, std::size_t(1)})
            for (ssize_t n; (n = write(slave_, zeros, size)) > 0;)
                filled += std::size_t(n);
        // The loops must have ended because the buffer was full, not through some other write
        // error.
        ASSERT_EQ(errno, EAGAIN);
        poll(nullptr, 0, 50);
        room = write(slave_, zeros, 1) == 1;
        // Adds 1 if the byte after the pause was taken, else 0, so filled stays the exact number
        // of zeros written.
        filled += room;
    }

    std::string arrived;
    std::thread far_end([&] {
        // Gives com_put_char time to meet the full buffer before any room is made.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Bounds the loop, so that a Z that is not sent fails the test instead of hanging the
        // join.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (arrived.find('Z') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) != 1)
                continue;
            char buffer[4096];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0)
                arrived.append(buffer, std::size_t(n));
        }
    });
    com_put_char('Z');
    // arrived is shared without a lock, so it may be read only after the thread has ended.
    far_end.join();
    // One byte more than the zeros: nothing was lost while waiting, and the Z was not sent twice.
    EXPECT_EQ(arrived.size(), filled + 1);
    EXPECT_TRUE(arrived.ends_with('Z'));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// The host's byte is in the driver, not yet in the intake, when the reader
// starts to wait: the wait's own drain takes it, and the wait must end then
// rather than watch a descriptor with nothing more to come.
TEST_F(ComPortTtyTest, WaitEndsWhenItsOwnDrainFindsTheByte)
{
    ASSERT_EQ(com_open(kOwner), 1);
    ASSERT_EQ(write(master_, "G", 1), 1);
    // Waits until the byte can be read at the slave, without reading it.
    for (pollfd p{slave_, POLLIN, 0}; poll(&p, 1, 5000) != 1;) {
    }
    ASSERT_EQ(line_intake.count, 0u);

    const std::uint32_t start = clock_ms();
    // The deadline is twice the time allowed below, so a wait that misses the byte and runs to its
    // end cannot pass as merely slow.
    com_wait_input(start + 20000);
    EXPECT_LT(clock_ms() - start, 10000u);
    std::uint8_t byte = 0;
    bool stop = false;
    // The deadline is already now: the byte has to be in hand, with no more waiting.
    EXPECT_EQ(com_read_wait(&byte, 1, clock_ms(), stop, 0), 1);
    EXPECT_EQ(byte, 'G');
}

// Output that something stopped (here the line's own flow call, as a stray
// XOFF does under software flow) is restarted when a transfer's read times
// out, so the retry after the silence leaves rather than wait for room.
TEST_F(ComPortTtyTest, ReadTimeOutRestartsStoppedOutput)
{
    settings.flow = 2;
    ASSERT_EQ(com_open(kOwner), 1);
    // Stops output for the line as a whole, so the port's own descriptor is affected too.
    ASSERT_EQ(tcflow(slave_, TCOOFF), 0);
    std::uint8_t buffer[16];
    bool stop = false;
    EXPECT_EQ(com_read_wait(buffer, int(sizeof buffer), clock_ms() + 20, stop, 1), kComTimedOut);
    const std::uint32_t start = clock_ms();
    com_put_string("retry");
    // A write that still found the output stopped could use up the whole transmit wait.
    EXPECT_LT(clock_ms() - start, kTransmitWaitMs);
    PtyPair far_end;
    far_end.master = master_;
    EXPECT_EQ(far_end.far_end_got(), "retry");
}

using ComPortFileTest = TempDirTest;

// The path exists and is readable, so the refusal is about what it is, and it has a text of its
// own instead of the one for a port that cannot be opened.
TEST_F(ComPortFileTest, RegularFileIsNoComPort)
{
    make_file("plain", "text");
    com.device_specs[0] = path("plain");
    EXPECT_EQ(com_open(kOwner), 0);
    EXPECT_EQ(com.open_port, 0);
    expect_one_box("Invalid COM Port!", MB_WARNING, kOwner);
}

// COM1 is the "mem:" line; every wait ends at its deadline at once.
class ComPortMemTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        com.device_specs[0] = "mem:";
        active_ = create_test_window();
        clock_state.simulated = true;
    }
    Hwnd active_ = kNoWindow;
};

TEST_F(ComPortMemTest, PortOutsideOneToThreeOpensComOne)
{
    // COM2 and COM3 cannot open here, so 4 taken for the nearest valid port, 3, would fail instead
    // of passing unseen.
    com.device_specs[1] = com.device_specs[2] = "/nonexistent/tty";
    const std::int16_t ports[] = {0, 4, -1};
    for (std::int16_t port : ports) {
        // Without the close, the later values would only reapply settings to the port left open by
        // the first.
        com_close();
        settings.port = port;
        EXPECT_EQ(com_open(kOwner), 1) << port;
        EXPECT_EQ(settings.port, 1) << port;
        EXPECT_EQ(com.open_port, 1) << port;
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// A change of port that fails does not fall back to the old one: COM1 is closed as well.
TEST_F(ComPortMemTest, NewPortThatCannotOpenLeavesNoPortOpen)
{
    ASSERT_EQ(com_open(kOwner), 1);
    com.device_specs[1] = "/nonexistent/tty";
    settings.port = 2;
    EXPECT_EQ(com_open(kOwner), 0);
    EXPECT_EQ(com.open_port, 0);
    EXPECT_FALSE(mem_line.open);
    expect_one_box("Unable to Open Port 'COM2' (e)\n/nonexistent/tty: No such file or directory", MB_CRITICAL, kOwner);
}

TEST_F(ComPortMemTest, PortRefusedToTheUserAsksAboutTheDialoutGroup)
{
    mem_line.faults.open = EACCES;
    EXPECT_EQ(com_open(kOwner), 0);
    // The double colon is the device's name, "mem:", followed by the message's own colon.
    expect_one_box("Unable to Open Port 'COM1' (e)\nmem:: Permission denied (is your user in the dialout group?)",
                   MB_CRITICAL, kOwner);
}

TEST_F(ComPortMemTest, RefusedSpeedIsOnlyReported)
{
    mem_line.faults.set_baud = EINVAL;
    settings.bits = 7;
    EXPECT_EQ(com_open(kOwner), 1);
    EXPECT_EQ(com.open_port, 1);
    // The 7 bits and the flow byte are set after the speed, so they show that the open ran to its
    // end.
    EXPECT_EQ(mem_line.bits, 7);
    EXPECT_EQ(mem_line.dcb.flow_replace, 0x0B);
    expect_one_box("Error 22 on 'Set Baud Rate'", MB_WARNING, active_);
}

// Unlike a refused speed, these failures end the open: the box is critical and goes to the owner,
// and the device is closed again.
TEST_F(ComPortMemTest, RefusedConfigurationClosesThePort)
{
    const struct {
        int MemFaults::*fault;
        int code;
        const char* text;
    } cases[] = {
        {&MemFaults::set_line_control, EINVAL, "Error 22 on 'Set Line Control'"},
        {&MemFaults::get_dcb, EIO, "Error 5 on 'Get DCB Info'"},
        {&MemFaults::set_dcb, EACCES, "Error 13 on 'Set DCB Info'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the fault of the case before, so that each open meets just one.
        mem_line.faults = {};
        mem_line.faults.*c.fault = c.code;
        headless_ws.boxes.clear();
        EXPECT_EQ(com_open(kOwner), 0);
        EXPECT_EQ(com.open_port, 0);
        EXPECT_FALSE(mem_line.open);
        expect_one_box(c.text, MB_CRITICAL, kOwner);
    }
}

TEST_F(ComPortMemTest, ControlBlockChangesOnlyTheFlowFields)
{
    // Odd values throughout, so that a field set to some default instead of being kept is noticed.
    const DeviceControlBlock reported{1234, 77, 0x09, 0x83, 0x04, 0x3F, 0x21, 0x05, 0x06};
    // 0x08 is in each expected flow byte; software flow adds 0x03 and hardware flow 0x40. XON and
    // XOFF are set only with software flow, and the value 3, outside the three kinds, is handled
    // like 0.
    const struct {
        std::uint16_t baud;
        std::int16_t bits, parity, stop, flow;
        std::uint8_t flow_replace, xon, xoff;
    } cases[] = {
        {300, 8, 0, 0, 2, 0x08, 0x05, 0x06},  {9600, 7, 1, 2, 0, 0x0B, 0x11, 0x13},
        {19200, 8, 4, 0, 1, 0x48, 0x05, 0x06}, {1200, 7, 2, 2, 3, 0x0B, 0x11, 0x13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flow);
        mem_line.dcb = reported;
        settings.baud = c.baud;
        settings.bits = c.bits;
        settings.parity = c.parity;
        settings.stop = c.stop;
        settings.flow = c.flow;
        ASSERT_EQ(com_open(kOwner), 1);
        // Starts from the reported block and changes three fields, so a change to any other listed
        // field fails the comparison.
        DeviceControlBlock expected = reported;
        expected.flow_replace = c.flow_replace;
        expected.xon = c.xon;
        expected.xoff = c.xoff;
        EXPECT_EQ(fields(mem_line.dcb), fields(expected));
        EXPECT_EQ(std::tie(mem_line.baud, mem_line.bits, mem_line.parity, mem_line.stop),
                  std::make_tuple(c.baud, std::uint8_t(c.bits), std::uint8_t(c.parity),
                                  std::uint8_t(c.stop)));
    }
    // Four calls of com_open, but one open of the device: the later ones change the line in place.
    EXPECT_EQ(mem_line.opens, 1);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ComPortMemTest, NulBytesAreDroppedExactlyWhileStrippingIsOn)
{
    ASSERT_EQ(com_open(kOwner), 1);
    const std::string sent("\0a\0\0b", 5);
    // The bit 0x08 alone decides: 0x0B strips and 0x03, the same value without it, does not.
    const struct {
        std::uint8_t flow_replace;
        std::string read;
    } cases[] = {
        {0x0B, "ab"}, {0x48, "ab"}, {0x08, "ab"}, {0x03, sent}, {0x00, sent},
    };
    for (const auto& c : cases) {
        mem_line.dcb.flow_replace = c.flow_replace;
        host_sends(sent);
        EXPECT_EQ(read_text(64), c.read) << int(c.flow_replace);
    }
}

TEST_F(ComPortMemTest, LineErrorIsNotedAndKeepsTheData)
{
    ASSERT_EQ(com_open(kOwner), 1);
    host_sends("abc");
    mem_line.pending_error = kParityError;
    // Asking for the count is enough to pick up the pending error, and the three bytes stay
    // readable after it.
    EXPECT_EQ(com_rx_count(), 3);
    EXPECT_TRUE(line_intake.line_error);
    EXPECT_EQ(read_text(64), "abc");

    // A parity error that arrives with the data a read takes.
    line_intake.line_error = false;
    // Here the error is raised by the read itself instead of waiting to be found beforehand.
    mem_line.error_on_read = kParityError;
    host_sends("def");
    EXPECT_EQ(read_text(64), "def");
    EXPECT_TRUE(line_intake.line_error);
    mem_line.error_on_read = 0;
    EXPECT_EQ(mem_line.flushes, 0) << "no waiting input thrown away";
    EXPECT_TRUE(headless_ws.boxes.empty());

    com_close();
    ASSERT_EQ(com_open(kOwner), 1);
    host_sends("de");
    EXPECT_EQ(com_rx_count(), 2);
    EXPECT_EQ(read_text(64), "de");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// What the line brings while no reader reads waits in the intake; a full
// intake keeps the oldest bytes, leaves the rest at the device and says so
// once on the status line.
TEST_F(ComPortMemTest, IntakeKeepsTheOldestDataAndNotesOneOverrun)
{
    settings.flow = 2;
    ASSERT_EQ(com_open(kOwner), 1);
    // 1000 bytes more than the intake holds. The repeating alphabet lets the last comparison see
    // bytes that were lost or put out of order.
    std::string sent(kIntakeSize + 1000, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = char('a' + i % 26);
    host_sends(sent);
    com_intake_drain();
    // The second drain meets an intake that is already full, and must not add a second message.
    com_intake_drain();
    EXPECT_EQ(line_intake.count, kIntakeSize);
    EXPECT_EQ(mem_line.to_terminal.size(), 1000u);
    EXPECT_EQ(com_intake_descriptor(), -1) << "a full intake is not watched";
    const std::string status = status_line_text(clock_ms());
    // Equal positions mean at most one message; they are also equal when there is none, which the
    // next check excludes.
    EXPECT_EQ(status.find("Input overrun"), status.rfind("Input overrun"));
    EXPECT_NE(status.find("Input overrun"), std::string::npos);
    std::string got;
    // Reading makes room, and the 1000 bytes left at the device then follow through the intake.
    while (com_rx_count() != 0)
        got += read_text(kMaxRead);
    EXPECT_EQ(got, sent) << "every byte, in order, once there was room";
}

// A transfer that reads slower than the line brings data loses nothing
// either, and the status line does not alarm its user.
TEST_F(ComPortMemTest, IntakeFilledUnderAReaderIsNotAnOverrun)
{
    settings.flow = 2;
    ASSERT_EQ(com_open(kOwner), 1);
    host_sends(std::string(kIntakeSize + 1000, 'x'));
    {
        // Its lifetime marks that someone is reading, so the drain has to happen inside this
        // block.
        LineReader reader;
        com_intake_drain();
    }
    EXPECT_EQ(line_intake.count, kIntakeSize);
    EXPECT_EQ(status_line_text(clock_ms()).find("Input overrun"), std::string::npos);
}

TEST_F(ComPortMemTest, ReadTakesAtMost1024Bytes)
{
    settings.flow = 2;
    ASSERT_EQ(com_open(kOwner), 1);
    host_sends(std::string(3000, 'x'));
    // 2000 are asked for and 1024 come, so a caller that wants more has to read again; the other
    // 1976 bytes stay counted.
    EXPECT_EQ(read_text(2000), std::string(1024, 'x'));
    EXPECT_EQ(com_rx_count(), 3000 - 1024);
}

TEST_F(ComPortMemTest, WritesWaitFiveSecondsForRoomAndAreNeverSplit)
{
    ASSERT_EQ(com_open(kOwner), 1);
    // Deadlines must hold across the wrap of the 32-bit clock.
    clock_state.simulated_now = 0xFFFFF000;
    // Room is size less waiting. Five bytes never fit a queue of 4, and six do not fit the 5
    // places left, so neither sends even a part; exactly five go out at once.
    const struct {
        std::uint16_t size, waiting;
        bool one_char;
        std::string text, sent;
    } cases[] = {
        {4, 0, false, "hello", ""},   {10, 5, false, "hello!", ""}, {10, 5, false, "hello", "hello"},
        {10, 10, true, "x", ""},      {10, 9, true, "x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.size - c.waiting));
        mem_line.tx_size = c.size;
        mem_line.tx_waiting = c.waiting;
        mem_line.from_terminal.clear();
        const std::uint32_t start = clock_state.simulated_now;
        if (c.one_char)
            com_put_char(std::uint8_t(c.text[0]));
        else
            com_put_string(c.text.c_str());
        EXPECT_EQ(mem_line.from_terminal, c.sent);
        // Unsigned subtraction stays right across the wrap: from 0xFFFFF000 to 0x00000388 gives
        // 5000.
        const std::uint32_t waited = clock_state.simulated_now - start;
        if (c.sent.empty())
            EXPECT_GE(waited, kTransmitWaitMs);
        else
            EXPECT_EQ(waited, 0u);
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ComPortMemTest, CaretNotationSendsControlCharacters)
{
    ASSERT_EQ(com_open(kOwner), 1);
    // A letter of either case, or one of @ [ ^, gives its code less the bits above the low five:
    // ^[ is 0x5B and sends 0x1B. A caret before ? or 1 sends nothing for the pair, and neither
    // does a caret at the end.
    const struct {
        const char* text;
        std::string sent;
    } cases[] = {
        {"^m^j", "\r\n"}, {"x^", "x"}, {"^[", "\x1b"}, {"^^", "\x1e"},
        {"^?", ""},       {"^1", ""},  {"a^Mb", "a\rb"}, {"^@", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        mem_line.from_terminal.clear();
        send_caret_string(c.text);
        EXPECT_EQ(mem_line.from_terminal, c.sent) << c.text;
    }
}

TEST_F(ComPortMemTest, BreakLastsAQuarterSecond)
{
    ASSERT_EQ(com_open(kOwner), 1);
    com_send_break();
    EXPECT_EQ(mem_line.breaks, 1);
    // A break left on would hold the line, so it has to be off again on return.
    EXPECT_FALSE(mem_line.break_on);
    EXPECT_EQ(clock_state.simulated_now, 250u);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ComPortMemTest, DrainInputEmptiesTheQueue)
{
    ASSERT_EQ(com_open(kOwner), 1);
    // The NULs stand in the middle, so a drain that took them for the end would leave "cd" behind.
    host_sends(std::string("ab\0\0cd", 6));
    com_drain_input();
    EXPECT_TRUE(mem_line.to_terminal.empty());
    EXPECT_EQ(com_rx_count(), 0);
}

TEST_F(ComPortMemTest, CarrierFollowsTheLineAndIsZeroOnFailure)
{
    ASSERT_EQ(com_open(kOwner), 1);
    const struct {
        bool carrier;
        int fault;
        // In the third case carrier is up but cannot be read: the answer is 0 and, for this error,
        // no box is shown.
        int result;
    } cases[] = {{true, 0, 1}, {false, 0, 0}, {true, EINVAL, 0}};
    for (const auto& c : cases) {
        mem_line.carrier = c.carrier;
        mem_line.faults.modem_input = c.fault;
        EXPECT_EQ(com_carrier(), c.result) << c.carrier << " " << c.fault;
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ComPortMemTest, ModemLinesAreReadAndDtrIsDriven)
{
    // Starts with all bits set, to show that a failed call clears the result instead of leaving
    // the old value.
    std::uint8_t signals = 0xFF;
    EXPECT_FALSE(com_modem_signals(signals));  // no port
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(com_set_dtr(false), 0);
    ASSERT_EQ(com_open(kOwner), 1);
    EXPECT_TRUE(mem_line.dtr);
    const struct {
        bool carrier, ready, clear, ring;
        std::uint8_t signals;
    } cases[] = {
        {true, true, true, false, kCarrierDetect | kDataSetReady | kClearToSend},
        {false, true, false, true, kDataSetReady | kRingIndicator},
        {false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        mem_line.carrier = c.carrier;
        mem_line.data_set_ready = c.ready;
        mem_line.clear_to_send = c.clear;
        mem_line.ring = c.ring;
        EXPECT_TRUE(com_modem_signals(signals));
        EXPECT_EQ(signals, c.signals);
    }
    EXPECT_EQ(com_set_dtr(false), 1);
    EXPECT_FALSE(mem_line.dtr);
    EXPECT_EQ(com_set_dtr(true), 1);
    EXPECT_TRUE(mem_line.dtr);
    // Lacking these lines is normal for some devices, so both errors give a plain failure without
    // a box.
    mem_line.faults.set_dtr = ENOTSUP;  // a line without DTR
    EXPECT_EQ(com_set_dtr(false), 0);
    mem_line.faults.modem_input = ENOTTY;  // or without modem lines to read
    EXPECT_FALSE(com_modem_signals(signals));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ComPortMemTest, FailedCallsShowOneBoxAndAGoneDeviceClosesThePort)
{
    // EIO means that the device has gone and closes the port; EINVAL and EPERM are only reported.
    // The same call is tried with EIO and EINVAL to show that the code makes the difference, not
    // the call.
    const struct {
        int MemFaults::*fault;
        int code;
        void (*call)();
        const char* text;
        bool closes;
    } cases[] = {
        {&MemFaults::rx_queue, EIO, [] { com_rx_count(); }, "Error 5 on 'Get In Queue Count'", true},
        {&MemFaults::rx_queue, EINVAL, [] { com_rx_count(); }, "Error 22 on 'Get In Queue Count'",
         false},
        {&MemFaults::read, EIO, [] { read_text(8); }, "Error 5 on Read from Com Port", true},
        {&MemFaults::write, EIO, [] { com_put_char('x'); }, "Error 5 on Write to Com Port", true},
        {&MemFaults::tx_queue, EINVAL, [] { com_put_string("xy"); },
         "Error 22 on 'GetOutQueueCount'", false},
        {&MemFaults::tx_queue, EIO, [] { com_put_string("xy"); }, "Error 5 on 'GetOutQueueCount'", true},
        {&MemFaults::modem_input, EIO, [] { com_carrier(); }, "Error 5 on 'Get Modem Input Signals'", true},
        {&MemFaults::set_baud, EIO, [] { com_set_baud(9600); }, "Error 5 on 'Set Baud Rate'", true},
        {&MemFaults::set_dtr, EIO, [] { com_set_dtr(false); }, "Error 5 on 'Set Modem Control'", true},
        {&MemFaults::set_dtr, EPERM, [] { com_set_dtr(true); }, "Error 1 on 'Set Modem Control'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mem_line.faults = {};
        // Opens the port again after a case that closed it, and otherwise only reapplies the
        // settings. The faults have to be cleared first or the open itself would meet them.
        ASSERT_EQ(com_open(kOwner), 1);
        // Gives the read case something to take.
        host_sends("a");
        headless_ws.boxes.clear();
        mem_line.faults.*c.fault = c.code;
        c.call();
        expect_one_box(c.text, MB_WARNING, active_);
        EXPECT_EQ(com.open_port, c.closes ? 0 : 1);
        EXPECT_EQ(mem_line.open, !c.closes);
        mem_line.faults = {};
        // With the fault gone, a port that stayed open works again, while a closed one answers 0.
        EXPECT_EQ(com_carrier(), c.closes ? 0 : 1);
        if (c.closes) {
            // A port that has gone says nothing more, whatever is asked of it.
            c.call();
            com_put_char('z');
            EXPECT_EQ(com_rx_count(), 0);
        }
        // Still the one box, after the repeated calls on the closed port as well.
        EXPECT_EQ(headless_ws.boxes.size(), 1u);
    }
}

using ComPortExecTest = ZemTest;

// The box says how the command ended: its exit status, or the signal.
TEST_F(ComPortExecTest, CommandThatEndsGivesItsOutputThenOneBox)
{
    // The name in the box is the last part of the command's first word, so /usr/bin/printf gives
    // 'printf' even when a later command sets the status. $$ is the shell itself, which is how the
    // third case ends by a signal.
    const struct {
        const char* spec;
        const char* box;
    } cases[] = {
        {"exec:printf hi", "The line has closed: 'printf' ended (exit status 0)"},
        {"exec:/usr/bin/printf hi; exit 3", "The line has closed: 'printf' ended (exit status 3)"},
        {"exec:printf hi; kill -9 $$", "The line has closed: 'printf' was ended by signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        headless_ws.boxes.clear();
        com.device_specs[0] = c.spec;
        ASSERT_EQ(com_open(kOwner), 1);
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The port closes by itself during the reads once the command has ended, and the output
        // must have been delivered by then. The deadline uses real time, since a real process is
        // awaited.
        while (com.open_port != 0 && std::chrono::steady_clock::now() < deadline) {
            std::string got = read_text(256);
            // Pauses while nothing has come, so the loop does not spin.
            if (got.empty())
                poll(nullptr, 0, 20);
            text += got;
        }
        EXPECT_EQ(text, "hi");
        EXPECT_EQ(com.open_port, 0);
        // This fixture creates no window, so the box has no owner.
        expect_one_box(c.box, MB_WARNING, kNoWindow);
    }
}

}  // namespace
}  // namespace zem::test
