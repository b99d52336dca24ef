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
