// The line during a transfer: every byte through as sent, the character
// format XMODEM needs, and the configured line again afterwards.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "shell/ws_headless.h"
#include "support/pty_pair.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"

namespace zem::test {
namespace {

constexpr Hwnd kDialog = 0x77;

// What the far end sends arrives whole during a transfer: XON, XOFF and NUL
// are data. Before and after, the line's flow control and NUL stripping
// take them out. RTS/CTS stays as configured throughout (a pty keeps
// CRTSCTS, so the tty layer shows it).
class TransferLineTtyTest : public PtyPairTest {
protected:
    void SetUp() override
    {
        PtyPairTest::SetUp();
        com.device_specs[0] = path_;
    }
    std::string far_end_sends(const std::string& bytes)
    {
        EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        tcdrain(master_);
        std::string got(64, '\0');
        // The pty hands the bytes over at once; a read that finds nothing
        // yet waits for them.
        for (int tries = 0; tries < 100 && com_rx_count() == 0; ++tries)
            com_wait_input(clock_ms() + 50);
        got.resize(std::size_t(com_read(reinterpret_cast<std::uint8_t*>(got.data()), int(got.size()))));
        return got;
    }
};

TEST_F(TransferLineTtyTest, FlowControlAndNulStrippingAreOffForTheTransferOnly)
{
    const struct {
        std::int16_t flow;
        tcflag_t iflag;
        bool hardware;
        std::string after;  // what the far end's bytes become on the configured line
    } cases[] = {
        {0, IXON | IXOFF, false, "AZ"},
        {1, 0, true, "\x13" "A\x11Z"},
        {2, 0, false, "\x13" "A\x11Z"},
    };
    const std::string bytes("\x13\0A\x11\0Z", 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flow);
        settings.flow = c.flow;
        ASSERT_EQ(com_open(kDialog), 1);
        ASSERT_EQ(transfer_line_setup(kDialog), 1);
        EXPECT_EQ(line().c_iflag & (IXON | IXOFF), 0u);
        // Hardware flow takes no byte out, and a modem needs it all through.
        EXPECT_EQ((line().c_cflag & CRTSCTS) != 0, c.hardware);
        EXPECT_EQ(far_end_sends(bytes), bytes);
        ASSERT_EQ(transfer_line_restore(kDialog), 1);
        EXPECT_EQ(line().c_iflag & (IXON | IXOFF), c.iflag);
        EXPECT_EQ((line().c_cflag & CRTSCTS) != 0, c.hardware);
        EXPECT_EQ(line().c_cc[VSTART], 0x11);
        EXPECT_EQ(line().c_cc[VSTOP], 0x13);
        EXPECT_EQ(far_end_sends(bytes), c.after);
        com_close();
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
}

class TransferLineMemTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        com.device_specs[0] = "mem:";
    }
    static auto format() { return std::make_tuple(int(mem_line.bits), int(mem_line.parity), int(mem_line.stop)); }
};

TEST_F(TransferLineMemTest, XmodemRunsAtEightNoneOneAndTheLineComesBack)
{
    const struct {
        int protocol;
        std::int16_t bits, parity, stop;
        std::tuple<int, int, int> during;
    } cases[] = {
        {kProtocolXmodem, 7, 2, 0, {8, 0, 0}},
        {kProtocolXmodem, 8, 1, 2, {8, 0, 0}},
        {kProtocolXmodem, 8, 0, 0, {8, 0, 0}},
        {kProtocolZmodem, 7, 2, 0, {7, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.bits << c.parity << c.stop);
        settings.bits = c.bits;
        settings.parity = c.parity;
        settings.stop = c.stop;
        settings.flow = 1;
        transfer.transfer_protocol = c.protocol;
        ASSERT_EQ(com_open(kDialog), 1);
        const DeviceControlBlock before = mem_line.dcb;
        ASSERT_EQ(transfer_line_setup(kDialog), 1);
        EXPECT_EQ(format(), c.during);
        EXPECT_EQ(mem_line.dcb.flow_replace, kRtsHeldOn);
        ASSERT_EQ(transfer_line_restore(kDialog), 1);
        EXPECT_EQ(format(), std::make_tuple(int(c.bits), int(c.parity), int(c.stop)));
        EXPECT_EQ(mem_line.dcb.flow_replace, 0x48);
        EXPECT_EQ(std::tie(mem_line.dcb.write_timeout, mem_line.dcb.read_timeout, mem_line.dcb.handshake),
                  std::tie(before.write_timeout, before.read_timeout, before.handshake));
    }
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(TransferLineMemTest, AFailedCallShowsItsErrorAndALostLineIsClosedFirst)
{
    const struct {
        int MemFaults::*fault;
        int error;
        bool restore;
        const char* box;
        int open_after;
    } cases[] = {
        {&MemFaults::get_dcb, 22, false, "Error 22 on 'Get DCB Info'", 1},
        {&MemFaults::set_dcb, 22, false, "Error 22 on 'Set DCB Info'", 1},
        {&MemFaults::set_line_control, 22, false, "Error 22 on 'Set Line Control'", 1},
        {&MemFaults::get_dcb, 22, true, "Error 22 on 'Get DCB Info'", 1},
        {&MemFaults::set_dcb, EIO, true, "Error 5 on 'Set DCB Info'", 0},
        {&MemFaults::set_line_control, EIO, true, "Error 5 on 'Set Line Control'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        settings.bits = 7;
        settings.parity = 2;
        transfer.transfer_protocol = kProtocolXmodem;
        ASSERT_EQ(com_open(kDialog), 1);
        headless_ws.boxes.clear();
        if (c.restore) {
            ASSERT_EQ(transfer_line_setup(kDialog), 1);
        }
        mem_line.faults.*c.fault = c.error;
        // The box says what failed while the line's state is as it was.
        int open_at_box = -1;
        headless_ws.box_responder = [&](const ShownBox&) {
            open_at_box = com.open_port;
            return MBID_OK;
        };
        EXPECT_EQ(c.restore ? transfer_line_restore(kDialog) : transfer_line_setup(kDialog), 0);
        ASSERT_EQ(headless_ws.boxes.size(), 1u);
        EXPECT_EQ(headless_ws.boxes[0].text, c.box);
        EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
        EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_CRITICAL);
        EXPECT_EQ(headless_ws.boxes[0].owner, kDialog);
        EXPECT_EQ(open_at_box, c.open_after);
        EXPECT_EQ(com.open_port, c.open_after);
        mem_line.faults = {};
        headless_ws.box_responder = nullptr;
    }
}

TEST_F(TransferLineMemTest, WithoutAnOpenLineNothingIsShownAgain)
{
    EXPECT_EQ(transfer_line_setup(kDialog), 0);
    EXPECT_EQ(transfer_line_restore(kDialog), 0);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

}  // namespace
}  // namespace zem::test
