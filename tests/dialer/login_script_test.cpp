// The statements of the login script language, its lines, jumps and failures.
#include <cerrno>
#include <string_view>
#include <string>
#include <vector>

#include "emulator/terminal_state.h"
#include "script_fixture.h"

namespace zem::test {
namespace {

using Strings = std::vector<std::string>;

using namespace std::literals;

struct SendCase {
    const char* script;
    std::string_view sent;
};

TEST_F(ScriptTest, StatementsSendWhatTheirLinesSay)
{
    const std::string long_tail = std::string(78, ' ') + "  cr";  // "cr" at columns 81 and 82
    const SendCase cases[] = {
        {"cr\nCR\nCr\n", "\r\r\r"},
        {"type \"ab^m^[^^^_^@\"\n", "ab\r\x1b\x1e\x1f\0"sv},
        {"type \"a^?^1b\"\n", "ab"},
        {"type \"a^\" cr\n", "a"},          // a caret at the end of the text
        {"type \"a^", "a"},                  // ... and at the end of the line
        {"type \"a\tb\"\ncr\n", "a\r"},     // a tab ends the line
        {"type no quote\n", ""},
        {"  type \"x\"  \n", "x"},
        {"TYPE \"y\"\n", "y"},
        {"type \"no closing quote\n", "no closing quote"},
        {"/* type \"x\"\n:type \"x\"\n  :type\n\n   \n", ""},
        {"LOOP 1 \"x\" 1 \"y\"\nLoop 1 \"x\" 1 \"y\"\n", ""},
        {"typo \"x\"\ncrx\n", ""},
        {"type \"\xe9t\xe9\"\n", ""},       // a byte from 0x80 up ends the line too
    };
    for (const SendCase& c : cases) {
        mem_line.from_terminal.clear();
        run(c.script);
        EXPECT_EQ(sent(), c.sent) << c.script;
        EXPECT_EQ(login_script.end, ScriptEnd::eof) << c.script;
    }
    mem_line.from_terminal.clear();
    run("type \"" + std::string(80, 'a') + "\"\ncr\n");
    EXPECT_EQ(sent(), std::string(74, 'a') + "\r") << "a line is cut at 80 characters";
    mem_line.from_terminal.clear();
    run(long_tail + "\ntype \"z\"\n");
    EXPECT_EQ(sent(), "z") << "the tail of a long line never runs";
    EXPECT_EQ(login_script.line_counter, 2);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptTest, BreakSendsALineBreak)
{
    run("break\n");
    EXPECT_EQ(mem_line.breaks, 1);
    EXPECT_FALSE(mem_line.break_on);
}

TEST_F(ScriptTest, WaitAnswersThePromptAndTheScreenFollows)
{
    host_sends(2000, "Welcome\r\nlogin: ");
    const std::uint32_t took = run("wait 10 \"LOGIN:\"\ntype \"me^M\"\n");
    EXPECT_EQ(sent(), "me\r");
    EXPECT_GE(took, 2000u);
    EXPECT_LT(took, 2500u);
    EXPECT_EQ(row_trimmed(0), "Welcome");
    EXPECT_EQ(row_trimmed(1), "login:");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptTest, FailuresUnderSeverityAbortStopWithTheirBox)
{
    struct Case {
        const char* script;
        const char* box;
    };
    const Case cases[] = {
        {"wait 3 \"%s%n\"\ntype \"Z\"\n", "'Wait' Timeout on '%s%n'"},
        {"loop 2 \"x\" 1 \"never\"\ntype \"Z\"\n", "'Loop' Timeout on 'never'"},
        {"goto nowhere\ntype \"Z\"\n", "Label 'nowhere' Not Found"},
        {"goto :x\n  :x\ntype \"Z\"\n", "Label 'x' Not Found"},  // an indented label cannot be found
        {"goto x\n:x  \ntype \"Z\"\n", "Label 'x' Not Found"},   // nor one with trailing blanks
        {"sleepuntil 1:30\ntype \"Z\"\n", "Invalid Data Format (sleep)"},
        {"sleepuntil 24:00\ntype \"Z\"\n", "Invalid Time (sleep)"},
        {"severity continue\nseverity abort\nwait 1 \"x\"\ntype \"Z\"\n", "'Wait' Timeout on 'x'"},
    };
    for (const Case& c : cases) {
        headless_ws.boxes.clear();
        mem_line.from_terminal.clear();
        run(c.script);
        EXPECT_EQ(boxes(), Strings{c.box}) << c.script;
        ASSERT_FALSE(headless_ws.boxes.empty());
        EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
        EXPECT_EQ(headless_ws.boxes[0].owner, client_);
        EXPECT_EQ(headless_ws.boxes[0].style, unsigned(MB_OK | MB_WARNING));
        EXPECT_EQ(sent().find('Z'), std::string::npos) << c.script << ": the line after ran";
        EXPECT_EQ(login_script.end, ScriptEnd::failure) << c.script;
    }
}

TEST_F(ScriptTest, SeverityContinueNotesTheFailureForIfErrGoto)
{
    run("severity CONTINUE\n"
        "wait 1 \"never\"\n"
        "sleepuntil 12:60\n"
        "if_err_goto :failed\n"
        "type \"skipped\"\n"
        ":failed\n"
        "type \"A\"\n"
        "if_err_goto failed\n"
        "type \"B\"\n"
        "goto missing\n"
        "type \"C\"\n");
    EXPECT_EQ(sent(), "ABC");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(login_script.end, ScriptEnd::eof);
    EXPECT_EQ(login_script.line_counter, 11);
}

TEST_F(ScriptTest, GotoGoesOnAfterTheLabelFromTheStartOfTheFile)
{
    run("goto :two\n"
        ":one\n"
        "type \"1\"\n"
        "goto end  \n"
        ":TWO\n"
        "type \"2\"\n"
        "goto one\n"
        ":end  \n"
        "type \"E\"\n");
    EXPECT_EQ(sent(), "21E");
    EXPECT_EQ(login_script.line_counter, 9);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptTest, WaitWithoutTextPausesWithoutReading)
{
    host_sends(100, "data");
    const std::uint32_t took = run("wait 3\ntype \"x\"\n");
    EXPECT_GE(took, 3000u);
    EXPECT_LT(took, 3500u);
    EXPECT_EQ(sent(), "x");
    EXPECT_EQ(unread_input(), "data") << "the pause left the data unread";
    EXPECT_EQ(row_trimmed(0), "");
}

TEST_F(ScriptTest, LoopSendsUntilThePromptComes)
{
    // The host answers the third carriage return; a caret that ends the
    // send text sends nothing.
    timed_host.every_tick = [] {
        if (mem_line.from_terminal == "\r\r\r" && mem_line.to_terminal.empty())
            mem_line.to_terminal.assign({'\r', '\n', 'l', 'o', 'g', 'i', 'n', ':'});
    };
    const std::uint32_t took = run("loop 5 \"^\" 2 \"login:\"\ntype \"u\"\n");
    EXPECT_EQ(sent(), "\r\r\ru");
    EXPECT_GE(took, 4000u);
    EXPECT_LT(took, 5000u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptTest, LoopCaretPairsAndItsAttempts)
{
    const std::uint32_t took = run("loop 3 \"^M\" 5 \"login\"\n");
    EXPECT_EQ(sent(), "\r\r\r\r\r\r");
    EXPECT_GE(took, 15000u);
    EXPECT_LT(took, 15500u);
    EXPECT_EQ(boxes(), Strings{"'Loop' Timeout on 'login'"});
    mem_line.from_terminal.clear();
    run("severity continue\nloop 0 \"^m^?x\" \"y\"\n");
    EXPECT_EQ(sent(), "x\r") << "at least once; no case folding after the caret";
}

TEST_F(ScriptTest, NoLoginFileAndAFileThatCannotBeOpened)
{
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_LOGIN), CMDSRC_MENU);
    EXPECT_TRUE(boxes().empty()) << "Login without a file does nothing";
    run_login_script(client_);
    EXPECT_EQ(boxes(), Strings{"No Login File Specified!"});
    EXPECT_EQ(login_script.end, ScriptEnd::no_login);
    headless_ws.boxes.clear();
    set_text(settings.login, "%s%n.scr");
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_LOGIN), CMDSRC_MENU);
    EXPECT_EQ(boxes(), Strings{"Unable to Open %s%n.scr!"});
    EXPECT_EQ(login_script.end, ScriptEnd::open_failed);
}

TEST_F(ScriptTest, ALineThatIsNotOpenOrGoesAwayStopsAfterOneBox)
{
    com_close();
    run("cr\nwait 5 \"x\"\ncr\n");
    EXPECT_EQ(boxes(), Strings{"No Comm Port!"});
    EXPECT_EQ(login_script.end, ScriptEnd::failure);

    headless_ws.boxes.clear();
    com_open(client_);
    at(1000, [] { mem_line.faults.rx_queue = EIO; });
    run("wait 5 \"x\"\ntype \"a\"\nwait 5 \"y\"\n");
    EXPECT_EQ(boxes(), Strings{"Error 5 on 'Get In Queue Count'"});
    EXPECT_EQ(com.open_port, 0);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(login_script.end, ScriptEnd::failure);
}

}  // namespace
}  // namespace zem::test
