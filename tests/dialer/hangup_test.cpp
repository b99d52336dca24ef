// Ending a call from the Modem menu and when the window closes.
#include <cerrno>

#include "dialer/hangup.h"
#include "dialer_fixture.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"

namespace zem::test {
namespace {

class HangupTest : public DialerTest {
protected:
    // A call up on the modem, dialled from the dialer dialog, and the
    // terminal window whose menu ends it.
    MemModem& call()
    {
        set_text(settings.phone, "5551234");
        MemModem& modem = attach("10");
        open_port();
        EXPECT_EQ(dial(), 1);
        EXPECT_TRUE(mem_line.carrier);
        terminal_ = create_terminal_window();
        return modem;
    }
    void menu(int item) { ws_send_msg(terminal_, WM_COMMAND, MParam(item), CMDSRC_MENU); }

    Hwnd terminal_ = kNoWindow;
};

TEST_F(HangupTest, SoftwareHangupEscapesWithTheGuardSilenceThenHangsUp)
{
    MemModem& modem = call();
    settings.hangup = 1;
    const std::uint32_t connected_at = modem.events_starting("connect")[0].at;
    menu(IDM_HANGUP);
    const std::vector<ModemEvent> escape_data = modem.events_starting("data +++");
    const std::vector<ModemEvent> escape = modem.events_starting("escape");
    ASSERT_EQ(escape_data.size(), 1u);
    ASSERT_EQ(escape.size(), 1u);
    EXPECT_GE(escape_data[0].at - connected_at, 1000u);
    EXPECT_EQ(escape[0].at - escape_data[0].at, 1000u);
    EXPECT_EQ(commands().back(), "ATH");
    EXPECT_EQ(modem.events_starting("hangup ath").size(), 1u);
    EXPECT_FALSE(mem_line.carrier);
    EXPECT_FALSE(dialer.line_connected);
    EXPECT_EQ(com.open_port, 1);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(HangupTest, HardwareHangupDropsDtrForASecondAndKeepsTheLine)
{
    MemModem& modem = call();
    settings.hangup = 0;
    menu(IDM_HANGUP);
    const std::vector<ModemEvent> off = modem.events_starting("dtr off");
    const std::vector<ModemEvent> on = modem.events_starting("dtr on");
    ASSERT_EQ(off.size(), 1u);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].at - off[0].at, 1000u);
    EXPECT_EQ(modem.events_starting("hangup dtr").size(), 1u);
    EXPECT_TRUE(modem.events_starting("line closed").empty());
    EXPECT_EQ(mem_line.opens, 1);
    EXPECT_TRUE(mem_line.dtr);
    EXPECT_EQ(com.open_port, 1);
    EXPECT_FALSE(mem_line.carrier);
    EXPECT_FALSE(dialer.line_connected);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// A command's pseudo-terminal has no DTR: closing it is its hang-up.
TEST_F(HangupTest, HardwareHangupOfALineWithoutDtrClosesItAndOpensItASecondLater)
{
    MemModem& modem = call();
    settings.hangup = 0;
    mem_line.faults.set_dtr = ENOTSUP;
    const std::uint32_t before = elapsed_ms();
    menu(IDM_HANGUP);
    EXPECT_EQ(elapsed_ms() - before, 1000u);
    EXPECT_EQ(modem.events_starting("line closed").size(), 1u);
    EXPECT_EQ(mem_line.opens, 2);
    EXPECT_TRUE(mem_line.open);
    EXPECT_EQ(com.open_port, 1);
    EXPECT_FALSE(mem_line.carrier);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(HangupTest, LineThatGoesAwayAsDtrDropsIsReportedOnceAndNotReopened)
{
    call();
    settings.hangup = 0;
    mem_line.faults.set_dtr = EIO;
    menu(IDM_HANGUP);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Error 5 on 'Set Modem Control'"});
    EXPECT_EQ(com.open_port, 0);
    EXPECT_EQ(mem_line.opens, 1);
}

TEST_F(HangupTest, HardwareHangupWithNoPortOpenDoesNothing)
{
    com.device_specs[1] = "mem:";
    settings.port = 2;
    hangup_hardware(window_);
    EXPECT_EQ(com.open_port, 0);
    EXPECT_EQ(settings.port, 2);
    EXPECT_EQ(mem_line.opens, 0);
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_EQ(elapsed_ms(), 0u);
}

TEST_F(HangupTest, WithoutANumberNothingIsSentButTheFlagClears)
{
    for (std::int16_t method : {1, 0}) {
        SCOPED_TRACE(method);
        TearDown();
        SetUp();
        MemModem& modem = call();
        settings.phone[0] = '\0';
        settings.hangup = method;
        mem_line.from_terminal.clear();
        menu(IDM_HANGUP);
        EXPECT_EQ(mem_line.from_terminal, "");
        EXPECT_EQ(mem_line.opens, 1);
        EXPECT_TRUE(modem_carrier(modem.modem));
        EXPECT_FALSE(dialer.line_connected);
    }
}

TEST_F(HangupTest, ClosingTheWindowOnACallAsksThenHangsUp)
{
    struct Case {
        int answer;
        bool closed;
    };
    for (const Case c : {Case{MBID_YES, true}, Case{MBID_NO, false}}) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        MemModem& modem = call();
        settings.hangup = 1;
        headless_ws.box_responder = [&c](const ShownBox&) { return c.answer; };
        ws_send_msg(terminal_, WM_CLOSE);
        EXPECT_EQ(box_texts(), std::vector<std::string>{"OK to Break Connection?"});
        EXPECT_EQ(modem.events_starting("escape").size(), c.closed ? 1u : 0u);
        EXPECT_EQ(com.open_port, c.closed ? 0 : 1);
    }
}

// With the hardware hang-up, DTR drops before the port closes: the port's
// own setting, put back as it closes, may keep DTR up.
TEST_F(HangupTest, ClosingTheWindowOnACallWithHardwareHangupDropsDtr)
{
    MemModem& modem = call();
    settings.hangup = 0;
    headless_ws.box_responder = [](const ShownBox&) { return MBID_YES; };
    ws_send_msg(terminal_, WM_CLOSE);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"OK to Break Connection?"});
    EXPECT_EQ(modem.events_starting("dtr off").size(), 1u);
    EXPECT_EQ(com.open_port, 0);
}

}  // namespace
}  // namespace zem::test
