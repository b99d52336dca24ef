// The Modem menu's Login and the login after File Open.
#include <fstream>

#include "script_fixture.h"

namespace zem::test {
namespace {

TEST_F(ScriptTest, LoginCommandRunsTheConfiguredScript)
{
    host_sends(500, "Name? ");
    run("wait 5 \"name?\"\ntype \"guest^M\"\n");
    EXPECT_EQ(sent(), "guest\r");
    EXPECT_EQ(login_script.end, ScriptEnd::eof);
}

TEST_F(ScriptTest, MenuCommandDuringAWaitIsRefusedAndTheScriptGoesOn)
{
    // A second Login (or any command) chosen while the script waits would
    // read the prompt the script is waiting for.
    at(200, [this] { ws_post_msg(client_, WM_COMMAND, MParam(IDM_LOGIN), CMDSRC_MENU); });
    at(300, [this] { ws_post_msg(client_, WM_COMMAND, MParam(IDM_ABOUT), CMDSRC_MENU); });
    host_sends(500, "Name? ");
    run("wait 5 \"name?\"\ntype \"guest^M\"\n");
    EXPECT_EQ(sent(), "guest\r");
    EXPECT_EQ(login_script.end, ScriptEnd::eof);
    EXPECT_TRUE(headless_ws.dialogs_opened.empty());
    EXPECT_EQ(headless_ws.beeps, (std::vector<Alarm>{Alarm::note, Alarm::note}));
}

TEST_F(ScriptTest, FileOpenWithAScriptAndNoNumberLogsInAtOnce)
{
    make_file("host.scr", "type \"hello\"\n");
    std::ofstream("host.vt") << "login=host.scr\r\nphone=\r\n";
    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        headless_select(d.window, 3402, 0);
        headless_click(d.window, DID_OK);
    };
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_OPEN), CMDSRC_MENU);
    EXPECT_STREQ(settings.login, "host.scr");
    EXPECT_EQ(sent(), "hello");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

}  // namespace
}  // namespace zem::test
