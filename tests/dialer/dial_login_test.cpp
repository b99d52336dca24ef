// The login script after Modem Dial connects, and after File Open dials.
#include "dialer_fixture.h"
#include "dialer/login_script.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "support/scratch_dir.h"

namespace zem::test {
namespace {

class DialLoginTest : public DialerTest {
protected:
    void SetUp() override
    {
        DialerTest::SetUp();
        terminal_ = create_terminal_window();
    }
    // The modem connects at once and its host asks for a name.
    MemModem& host_asking_for_a_name(const char* dials = "1")
    {
        ModemScript script;
        EXPECT_TRUE(parse_outcomes(dials, script.dials));
        HostStep step;
        EXPECT_TRUE(parse_host_step("send:\\r\\nName? ", step));
        script.host.push_back(step);
        EXPECT_TRUE(parse_host_step("expect:guest\\r", step));
        script.host.push_back(step);
        MemModem& modem = attach(script);
        EXPECT_EQ(com_open(terminal_), 1);
        return modem;
    }
    void menu(int item) { ws_send_msg(terminal_, WM_COMMAND, MParam(item), CMDSRC_MENU); }

    Hwnd terminal_ = kNoWindow;
};

TEST_F(DialLoginTest, ACallThatConnectsRunsTheLoginScript)
{
    ScratchDir dir;
    make_file("host.scr", "wait 10 \"name?\"\ntype \"guest^M\"\n");
    set_text(settings.phone, "5551234");
    set_text(settings.login, "host.scr");
    MemModem& modem = host_asking_for_a_name();
    answer_dialer();
    menu(IDM_DIAL);
    EXPECT_TRUE(dialer.line_connected);
    EXPECT_EQ(login_script.end, ScriptEnd::eof);
    EXPECT_EQ(login_script.line_counter, 2);
    EXPECT_EQ(modem.events_starting("host heard guest").size(), 1u);
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(DialLoginTest, NoScriptWithoutAConnectionOrWithoutALoginFile)
{
    ScratchDir dir;
    make_file("host.scr", "type \"guest^M\"\n");
    set_text(settings.phone, "5551234");
    set_text(settings.login, "host.scr");
    MemModem& modem = host_asking_for_a_name("7");  // busy every time
    settings.dialmax = 1;
    answer_dialer();
    menu(IDM_DIAL);
    EXPECT_FALSE(dialer.line_connected);
    EXPECT_EQ(login_script.line_counter, 0);

    set_text(settings.login, "");
    modem.modem.script.dials = {DialOutcome{}};
    menu(IDM_DIAL);
    EXPECT_TRUE(dialer.line_connected);
    EXPECT_EQ(login_script.line_counter, 0);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Dialing Abandoned!"});
}

TEST_F(DialLoginTest, FileOpenDialsThenLogsIn)
{
    ScratchDir dir;
    make_file("host.scr", "wait 10 \"name?\"\ntype \"guest^M\"\n");
    make_file("host.vt", "phone=5551234\nlogin=host.scr\n");
    MemModem& modem = host_asking_for_a_name();
    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        if (d.template_id == 340)
            headless_select(d.window, 3402, 0);
        headless_click(d.window, DID_OK);
    };
    menu(IDM_OPEN);
    EXPECT_EQ(headless_ws.dialogs_opened, (std::vector<int>{340, kAutodialDialog}));
    EXPECT_EQ(login_script.end, ScriptEnd::eof);
    EXPECT_EQ(modem.events_starting("host heard guest").size(), 1u);
}

}  // namespace
}  // namespace zem::test
