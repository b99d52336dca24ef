// Modem Dial from the menu, the init string sent once, and File Open dialling.
#include <algorithm>

#include "config/setup_dialogs.h"
#include "dialer_fixture.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "support/scratch_dir.h"

namespace zem::test {
namespace {

using Strings = std::vector<std::string>;

class DialMenuTest : public DialerTest {
protected:
    void SetUp() override
    {
        DialerTest::SetUp();
        terminal_ = create_terminal_window();
    }
    void menu(int item) { ws_send_msg(terminal_, WM_COMMAND, MParam(item), CMDSRC_MENU); }
    std::size_t inits() const
    {
        const Strings c = commands();
        return std::size_t(std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.rfind("ATDT", 0) != 0; }));
    }

    Hwnd terminal_ = kNoWindow;
};

TEST_F(DialMenuTest, DialFromTheMenuShowsTheNumberAndConnects)
{
    set_text(settings.phone, "555-1234");
    attach("1");
    ASSERT_EQ(com_open(terminal_), 1);
    std::string shown;
    headless_ws.dialog_responder = [&shown](HeadlessDialog& d) {
        shown = headless_control(d.window, kNumberField)->text;
        headless_click(d.window, DID_OK);
    };
    dialer.dial_abort = true;  // left from before: the command clears it
    menu(IDM_DIAL);
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{kAutodialDialog});
    EXPECT_EQ(shown, "555-1234");
    EXPECT_TRUE(dialer.line_connected);
    EXPECT_EQ(autodial.dialog_result, 1);
}

// The status line keeps its own time during a dial: the lamps move while
// the modem rings.
TEST_F(DialMenuTest, StatusLineMovesDuringTheDial)
{
    set_text(settings.phone, "5551234");
    attach("1@20000");
    ASSERT_EQ(com_open(terminal_), 1);
    const Hwnd frame = ws_frame_of(terminal_);
    auto status = [frame] {
        for (const HeadlessFrame& f : headless_ws.frames)
            if (f.frame == frame)
                return f.status_text;
        return std::string();
    };
    std::vector<std::string> shown;
    at(5000, [&](Hwnd) { shown.push_back(status()); });
    at(6000, [](Hwnd) { mem_line.data_set_ready = false; });
    at(10000, [&](Hwnd) { shown.push_back(status()); });
    answer_dialer();
    start_actions();
    menu(IDM_DIAL);
    ASSERT_TRUE(dialer.line_connected);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("DSR \u25CF"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("DSR \u25CB"), std::string::npos) << shown[1];
}

TEST_F(DialMenuTest, InitGoesOnceUntilTheInitStringOrTheConfigurationChanges)
{
    set_text(settings.phone, "5551234");
    attach("0");  // "connected" to the dialer, the modem still takes commands
    ASSERT_EQ(com_open(terminal_), 1);
    answer_dialer();
    menu(IDM_DIAL);
    menu(IDM_DIAL);
    EXPECT_EQ(inits(), 1u);

    // Dialer setup with the same init string: nothing to send again.
    headless_ws.dialog_responder = [](HeadlessDialog& d) { headless_click(d.window, DID_OK); };
    menu(IDM_DIALER);
    menu(IDM_DIAL);
    EXPECT_EQ(inits(), 1u);

    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        if (d.template_id == kDialerSetupDialog)
            headless_type(d.window, 3503, "ATE0V0^M");
        headless_click(d.window, DID_OK);
    };
    menu(IDM_DIALER);
    menu(IDM_DIAL);
    EXPECT_EQ(inits(), 2u);
    EXPECT_EQ(commands()[commands().size() - 2], "ATE0V0");

    ScratchDir dir;
    make_file("host.vt", "phone=5551234\ninit=ATZ^M\n");
    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        if (d.template_id == 340)
            headless_select(d.window, 3402, 0);
        headless_click(d.window, DID_OK);
    };
    menu(IDM_OPEN);
    EXPECT_EQ(inits(), 3u);
    EXPECT_EQ(commands()[commands().size() - 2], "ATZ");
}

TEST_F(DialMenuTest, FileOpenDialsTheNumberItNames)
{
    struct Case {
        const char* file;
        std::vector<int> dialogs;
    };
    const Case cases[] = {
        {"phone=555 1234\n", {340, kAutodialDialog}},
        {"name=quiet\n", {340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        attach("1");
        ASSERT_EQ(com_open(terminal_), 1);
        ScratchDir dir;
        make_file("host.vt", c.file);
        std::string number;
        headless_ws.dialog_responder = [&number](HeadlessDialog& d) {
            if (d.template_id == 340)
                headless_select(d.window, 3402, 0);
            else
                number = headless_control(d.window, kNumberField)->text;
            headless_click(d.window, DID_OK);
        };
        menu(IDM_OPEN);
        EXPECT_EQ(headless_ws.dialogs_opened, c.dialogs);
        EXPECT_EQ(dialer.line_connected, c.dialogs.size() == 2);
        EXPECT_EQ(number, c.dialogs.size() == 2 ? "555 1234" : "");
    }
}

// Opening another configuration on a call asks first; No keeps the call.
TEST_F(DialMenuTest, FileOpenOnACallAsksBeforeHangingUp)
{
    for (int answer : {MBID_YES, MBID_NO}) {
        SCOPED_TRACE(answer);
        TearDown();
        SetUp();
        set_text(settings.phone, "5551234");
        MemModem& modem = attach("1");
        ASSERT_EQ(com_open(terminal_), 1);
        answer_dialer();
        menu(IDM_DIAL);
        ASSERT_TRUE(mem_line.carrier);
        headless_ws.box_responder = [answer](const ShownBox&) { return answer; };
        headless_ws.dialog_responder = [](HeadlessDialog& d) { headless_click(d.window, DID_CANCEL); };
        menu(IDM_OPEN);
        EXPECT_EQ(box_texts(), Strings{"OK to Break Connection?"});
        EXPECT_EQ(modem.events_starting("escape").size(), answer == MBID_YES ? 1u : 0u);
        EXPECT_EQ(headless_ws.dialogs_opened.size(), answer == MBID_YES ? 2u : 1u);
    }
}

}  // namespace
}  // namespace zem::test
