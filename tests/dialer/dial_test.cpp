// Dialling against the modem model: results, retries, speeds, aborts.
#include "dialer_fixture.h"

#include "dialer/modem_result.h"

namespace zem::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kFiveCrs = "\r\r\r\r\r";

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(DialerTest, ConnectsAtOnceAndMatchesTheSpeed)
{
    settings.baud = 1200;
    set_text(settings.phone, "555-1234");
    MemModem& modem = attach("10@3000");
    open_port();
    EXPECT_EQ(dial(), 1);
    EXPECT_TRUE(dialer.line_connected);
    EXPECT_TRUE(dialer.modem_initialised);
    EXPECT_EQ(settings.baud, 2400);
    EXPECT_EQ(mem_line.baud, 2400);
    EXPECT_EQ(commands(), (Strings{"AT V0", "ATDT5551234"}));
    EXPECT_EQ(status_texts(), (Strings{"Initializing...", "Dialing...", "Connected at 2400 Baud"}));
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_TRUE(modem_carrier(modem.modem));
    EXPECT_EQ(mem_line.from_terminal, "AT V0\rATDT5551234\r");
    // Init 500 ms, the dial's 500 ms, the result 3 s after the dial, the
    // quarter for the rest of it and the 1.5 s before the dialog closes.
    EXPECT_EQ(dialer_case.statuses.back().first, 500u + 3000 + 250);
    EXPECT_EQ(elapsed_ms(), 500u + 3000 + 250 + 1500);
    EXPECT_EQ(std::string(settings.phone), "555-1234");
}

// Every result code with one attempt, numeric and verbal (an init string
// that resets the modem to words, with its echo on): what the dial does and
// the speed the line is left at.
TEST_F(DialerTest, EachResultHasItsAction)
{
    struct Case {
        const char* outcome;
        const char* init;
        std::uint32_t baud_before;
        int result;
        const char* box;
        std::uint32_t baud_after;
    };
    const Case cases[] = {
        {"0", "", 2400, 1, "", 2400},
        {"1", "", 1200, 1, "", 1200},
        {"2", "", 2400, 1, "", 2400},
        {"3", "", 2400, 0, "Dialing Abandoned!", 2400},
        {"4", "", 2400, 0, "Dialing Abandoned!", 2400},
        {"5", "", 2400, 1, "", 1200},
        {"6", "", 2400, 0, "No Dial Tone!", 2400},
        {"7", "", 2400, 0, "Dialing Abandoned!", 2400},
        {"8", "", 2400, 0, "Dialing Abandoned!", 2400},
        {"10", "", 1200, 1, "", 2400},
        {"11", "", 1200, 1, "", 1200},
        {"12", "", 2400, 1, "", 2400},
        {"0", "ATZ^M", 1200, 1, "", 1200},
        {"1", "ATZ^M", 1200, 1, "", 1200},
        {"10", "ATZ^M", 1200, 1, "", 2400},
        {"12:CONNECT 9600/ARQ", "ATZ^M", 1200, 1, "", 9600},
        {"1:CONNECT 14400", "ATZ^M", 1200, 1, "", 1200},
        {"1:CONNECT 115200", "ATZ^M", 57600, 1, "", 115200},
        {"3", "ATZ^M", 1200, 0, "Dialing Abandoned!", 1200},
        {"4", "ATZ^M", 1200, 0, "Dialing Abandoned!", 1200},
        {"7", "ATZ^M", 1200, 0, "Dialing Abandoned!", 1200},
        {"8", "ATZ^M", 1200, 0, "Dialing Abandoned!", 1200},
        {"6", "ATZ^M", 1200, 0, "No Dial Tone!", 1200},
        {"6:NO DIAL TONE", "ATZ^M", 1200, 0, "No Dial Tone!", 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outcome) + " " + c.init);
        TearDown();
        SetUp();
        settings.baud = c.baud_before;
        settings.dialmax = 1;
        set_text(settings.init, c.init);
        set_text(settings.phone, "5551234");
        attach(c.outcome);
        open_port();
        EXPECT_EQ(dial(), c.result);
        EXPECT_EQ(dialer.line_connected, c.result == 1);
        EXPECT_EQ(box_texts(), *c.box ? Strings{c.box} : Strings{});
        EXPECT_EQ(settings.baud, c.baud_after);
        EXPECT_EQ(mem_line.baud, c.baud_after);
        EXPECT_EQ(commands(), (Strings{*c.init ? "ATZ" : "AT V0", "ATDT5551234"}));  // no retry
        EXPECT_EQ(ends_with(mem_line.from_terminal, kFiveCrs), c.result == 0);
        const std::string connected = "Connected at " + std::to_string(c.baud_after) + " Baud";
        EXPECT_EQ(status_texts().back(), c.result == 1 ? connected : "Dialing...");
    }
}

TEST_F(DialerTest, BusyThenConnectsOnTheRetry)
{
    settings.dialmax = 3;
    set_text(settings.phone, "5551234");
    MemModem& modem = attach("7@2000,1@2000");
    open_port();
    EXPECT_EQ(dial(), 1);
    EXPECT_EQ(commands(), (Strings{"AT V0", "ATDT5551234", "ATDT5551234"}));
    const std::vector<ModemEvent> dials = modem.events_starting("dial tone");
    ASSERT_EQ(dials.size(), 2u);
    // The busy result 2 s after the dial, a quarter to read it and one to
    // settle, then the ten seconds of the retry wait.
    EXPECT_EQ(dials[1].at - dials[0].at, 2000u + 250 + 250 + 10000);
    EXPECT_EQ(status_texts(), (Strings{"Initializing...", "Dialing...", "Waiting to Retry...", "Dialing...",
                                       "Connected at 2400 Baud"}));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(DialerTest, OneAttemptGivesUpWithoutARetryWait)
{
    settings.dialmax = 1;
    set_text(settings.phone, "5551234");
    attach("7@1000");
    open_port();
    EXPECT_EQ(dial(), 0);
    EXPECT_EQ(box_texts(), Strings{"Dialing Abandoned!"});
    EXPECT_EQ(status_texts(), (Strings{"Initializing...", "Dialing..."}));
    EXPECT_FALSE(dialer.line_connected);
}

TEST_F(DialerTest, AbandonedAfterDialMaxAttempts)
{
    settings.dialmax = 3;
    set_text(settings.phone, "5551234");
    MemModem& modem = attach("3@1500");
    open_port();
    EXPECT_EQ(dial(), 0);
    EXPECT_EQ(modem.events_starting("dial tone").size(), 3u);
    EXPECT_EQ(box_texts(), Strings{"Dialing Abandoned!"});
    const Strings statuses = status_texts();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Waiting to Retry..."), 2);
    EXPECT_TRUE(ends_with(mem_line.from_terminal, kFiveCrs));
}

TEST_F(DialerTest, NoDialToneStopsAtOnce)
{
    set_text(settings.phone, "5551234");
    MemModem& modem = attach("6,1");
    open_port();
    EXPECT_EQ(dial(), 0);
    EXPECT_EQ(box_texts(), Strings{"No Dial Tone!"});
    EXPECT_EQ(modem.events_starting("dial tone").size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
    EXPECT_EQ(headless_ws.boxes[0].style, unsigned(MB_OK | MB_WARNING));
    EXPECT_TRUE(ends_with(mem_line.from_terminal, kFiveCrs));
}

TEST_F(DialerTest, SilentModemTimesOutAsNoCarrier)
{
    settings.dialmax = 1;
    settings.dialwait = 15;
    set_text(settings.phone, "5551234");
    MemModem& modem = attach("silent");
    open_port();
    EXPECT_EQ(dial(), 0);
    EXPECT_EQ(box_texts(), Strings{"Dialing Abandoned!"});
    // The five carriage returns after the wait stop the modem's dial; five
    // more follow the failed dial.
    EXPECT_EQ(modem.events_starting("dial aborted").size(), 1u);
    EXPECT_TRUE(ends_with(mem_line.from_terminal, "ATDT5551234\r" + kFiveCrs + kFiveCrs));
    EXPECT_GE(elapsed_ms(), 500u + 500 + 15000);
    EXPECT_LT(elapsed_ms(), 500u + 500 + 15000 + 1000);
}

// Cancel, Escape, the space bar or a click, while the dialer waits for the
// result and while it waits to retry: the dialog closes with 0, no box, the
// modem is told to stop, and the next dial starts clean.
TEST_F(DialerTest, UserStopsTheDialInEitherWait)
{
    struct Action {
        const char* name;
        void (*act)(Hwnd dialog);
    };
    const Action actions[] = {
        {"cancel", [](Hwnd d) { headless_click(d, DID_CANCEL); }},
        {"escape", [](Hwnd d) { ws_post_msg(d, WM_CHAR, KC_VIRTUALKEY, make_param(0, VK_ESC)); }},
        {"space", [](Hwnd d) { ws_post_msg(d, WM_CHAR, KC_CHAR, make_param(' ', 0)); }},
        {"click", [](Hwnd d) { ws_post_msg(d, WM_BUTTON1DOWN, make_param(20, 20)); }},
    };
    struct Phase {
        const char* name;
        std::uint32_t at_ms;
        bool modem_still_dialling;
    };
    // The busy result comes 2 s after the dial; the retry wait then runs
    // from about 3.5 s to 13.5 s.
    const Phase phases[] = {{"result wait", 1500, true}, {"retry wait", 8000, false}};
    for (const Action& a : actions)
        for (const Phase& p : phases) {
            SCOPED_TRACE(std::string(a.name) + " in the " + p.name);
            TearDown();
            SetUp();
            settings.dialmax = 5;
            set_text(settings.phone, "5551234");
            MemModem& modem = attach("7@2000");
            open_port();
            at(p.at_ms, a.act);
            EXPECT_EQ(dial(), 0);
            EXPECT_TRUE(headless_ws.boxes.empty());
            EXPECT_EQ(modem.events_starting("dial tone").size(), 1u);
            EXPECT_EQ(modem.events_starting("dial aborted").size(), p.modem_still_dialling ? 1u : 0u);
            EXPECT_TRUE(ends_with(mem_line.from_terminal, kFiveCrs));
            EXPECT_LT(elapsed_ms(), p.at_ms + 1000);
            EXPECT_FALSE(dialer.dial_abort);
            EXPECT_FALSE(autodial.dial_busy);
        }
}

TEST_F(DialerTest, GoWhileDiallingDoesNothing)
{
    set_text(settings.phone, "5551234");
    MemModem& modem = attach("1@3000");
    open_port();
    at(1500, [](Hwnd d) { ws_post_msg(d, WM_COMMAND, DID_OK, CMDSRC_PUSHBUTTON); });
    at(1600, [](Hwnd d) { ws_post_msg(d, WM_CHAR, KC_VIRTUALKEY, make_param(0, VK_ENTER)); });
    EXPECT_EQ(dial(), 1);
    EXPECT_EQ(modem.events_starting("dial tone").size(), 1u);
    EXPECT_EQ(headless_ws.dialogs_opened.size(), 1u);
}

TEST_F(DialerTest, ControlsWhileDialling)
{
    set_text(settings.phone, "5551234");
    attach("1@3000");
    open_port();
    bool go_enabled = true;
    int focus = 0;
    at(1000, [&](Hwnd d) {
        go_enabled = headless_control(d, DID_OK)->enabled;
        focus = headless_dialog(d)->focus;
    });
    EXPECT_EQ(dial(), 1);
    EXPECT_FALSE(go_enabled);
    EXPECT_EQ(focus, DID_CANCEL);
}

TEST_F(DialerTest, NumberKeepsOnlyWhatTheModemDials)
{
    struct Case {
        const char* typed;
        const char* dialled;
    };
    const Case cases[] = {
        {"(555) 123-4567", "5551234567"},
        {"1 800 call now", "1800"},
        {"9,W5551234", "9,W5551234"},
        {"*70#5551234@!", "*70#5551234@!"},
        {"ABCD S", "ABCDS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        attach("1");
        open_port();
        EXPECT_EQ(dial(c.typed), 1);
        EXPECT_EQ(commands().back(), std::string("ATDT") + c.dialled);
        EXPECT_EQ(std::string(settings.phone), c.typed);
    }
}

TEST_F(DialerTest, NumberFieldTakesTwentyFourCharacters)
{
    attach("1");
    open_port();
    EXPECT_EQ(dial("1234567890123456789012345678"), 1);
    EXPECT_EQ(std::string(settings.phone), "123456789012345678901234");
    EXPECT_EQ(commands().back(), "ATDT123456789012345678901234");
}

TEST_F(DialerTest, PrefixSuffixAndPulse)
{
    struct Case {
        std::int16_t dialmethod;
        const char* prefix;
        const char* suffix;
        const char* sent;
        const char* modem_dials;
    };
    const Case cases[] = {
        {1, "", "", "ATDP5551234\r", "dial pulse 5551234"},
        {0, "", "", "ATDT5551234\r", "dial tone 5551234"},
        {1, "ATX3DT", "", "ATX3DT5551234\r", "dial tone 5551234"},
        {0, "ATDP", "^M", "ATDP5551234\r", "dial pulse 5551234"},
        {0, "", "W9^M", "ATDT5551234W9\r", "dial tone 5551234W9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        TearDown();
        SetUp();
        settings.dialmethod = c.dialmethod;
        set_text(settings.dialprefix, c.prefix);
        set_text(settings.dialsuffix, c.suffix);
        set_text(settings.phone, "5551234");
        MemModem& modem = attach("1");
        open_port();
        EXPECT_EQ(dial(), 1);
        EXPECT_EQ(mem_line.from_terminal, std::string("AT V0\r") + c.sent);
        const std::vector<ModemEvent> dials = modem.events_starting("dial ");
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].text, c.modem_dials);
    }
}

TEST_F(DialerTest, CustomInitStringGoesInstead)
{
    set_text(settings.init, "ATZ^MAT E0 V0 S7=45^M");
    set_text(settings.phone, "5551234");
    MemModem& modem = attach("10");
    open_port();
    EXPECT_EQ(dial(), 1);
    EXPECT_EQ(commands(), (Strings{"ATZ", "AT E0 V0 S7=45", "ATDT5551234"}));
    EXPECT_FALSE(modem.modem.settings.echo);
    EXPECT_EQ(modem.modem.settings.s[7], 45);
}

TEST_F(DialerTest, NoPortOrNoNumberIsOneBox)
{
    attach("1");
    EXPECT_EQ(dial("5551234"), 0);
    EXPECT_EQ(box_texts(), Strings{"No Comm Port!"});
    TearDown();
    SetUp();
    attach("1");
    open_port();
    EXPECT_EQ(dial(""), 0);
    EXPECT_EQ(box_texts(), Strings{"No Phone Number!"});
    // The port is open: the modem is told to stop whatever it did.
    EXPECT_EQ(mem_line.from_terminal, kFiveCrs);
    EXPECT_TRUE(status_texts().empty());
}

TEST_F(DialerTest, LineThatGoesAwayStopsTheDialAfterOneBox)
{
    settings.dialmax = 5;
    set_text(settings.phone, "5551234");
    attach("7@1000");
    open_port();
    at(5000, [](Hwnd) { mem_line.faults.rx_queue = 5; });  // EIO: the device has gone
    EXPECT_EQ(dial(), 0);
    EXPECT_EQ(box_texts(), Strings{"Error 5 on 'Get In Queue Count'"});
    EXPECT_EQ(com.open_port, 0);
    EXPECT_LT(elapsed_ms(), 6000u);
}

TEST_F(DialerTest, WindowClosingStopsTheDial)
{
    set_text(settings.phone, "5551234");
    attach("silent");
    open_port();
    at(2000, [](Hwnd) { ws_post_msg(kNoWindow, WM_QUIT); });
    EXPECT_EQ(dial(), 0);
    EXPECT_LT(elapsed_ms(), 3000u);
    QueuedMessage m;
    EXPECT_TRUE(ws_peek_msg(m, kNoWindow, false));
    EXPECT_EQ(m.msg, WM_QUIT);
}

}  // namespace
}  // namespace zem::test
