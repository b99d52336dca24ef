// The program run from start to end on the headless backend, with the user
// closing the window as soon as it shows.
#include <fstream>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/menu_commands.h"
#include "shell/startup.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

class StartupTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        printer_capture_in_memory();
    }
    // Runs the program; the user does what `act` posts, then closes the window.
    int run(const std::function<void(Hwnd client)>& act = {})
    {
        headless_ws.frame_responder = [&, act](HeadlessFrame& f) {
            frame_ = f;
            if (act)
                act(f.client);
            ws_post_msg(f.client, WM_CLOSE);
        };
        headless_ws.dialog_responder = [this](HeadlessDialog& d) {
            titles_at_dialog_.push_back(headless_ws.frames.at(0).title);
            headless_click(d.window, DID_OK);
        };
        return zem_main();
    }
    static void write_default(const char* text) { std::ofstream("default.vt") << text; }

    HeadlessFrame frame_;
    std::vector<std::string> titles_at_dialog_;
};

TEST_F(StartupTest, WithoutDefaultFileTheDefaultsOpenComOneAndAboutShows)
{
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(frame_.resource_id, kMainResource);
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{10});
    EXPECT_EQ(titles_at_dialog_, std::vector<std::string>{"ZEM - default.vt"});
    EXPECT_EQ(mem_line.opens, 1);
    EXPECT_FALSE(mem_line.open);  // closed at the end, which gives it back as it was
    EXPECT_EQ(mem_line.baud, 2400);
    EXPECT_EQ(mem_line.bits, 8);
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_TRUE(headless_ws.frames.empty());  // destroyed at the end
}

TEST_F(StartupTest, DefaultFileNamesTheSessionAndSilencesTheAbout)
{
    write_default("hello=off\nname=Host Two\nprinter=LPT2\n");
    run();
    EXPECT_TRUE(headless_ws.dialogs_opened.empty());
    EXPECT_STREQ(settings.printer, "LPT2");
}

TEST_F(StartupTest, TitleCarriesTheSessionName)
{
    write_default("name=Host Two\n");
    run();
    EXPECT_EQ(titles_at_dialog_, std::vector<std::string>{"ZEM - Host Two"});
}

TEST_F(StartupTest, InverseScreenOfTheDefaultFileIsShownFromTheStart)
{
    write_default("hello=off\nscreen=inverse\nforecolor=white\nbackcolor=blue\n");
    run();
    EXPECT_TRUE(settings.screen);
    EXPECT_EQ(term.text_colour, 1);  // blue text on white, as the inverse screen shows it
    EXPECT_EQ(term.back_colour, 15);
    EXPECT_EQ(vio_cell(0, 0).attr, 0xF1);
}

TEST_F(StartupTest, PortThatCannotOpenIsReportedAndTheProgramRuns)
{
    com.device_specs[0] = "/dev/ttyNONE";
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text.substr(0, 29), "Unable to Open Port 'COM1' (e");
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{10});
}

TEST_F(StartupTest, ShutdownClosesTheLogAndThePrinter)
{
    write_default("hello=off\n");
    mem_line.to_terminal = {0x1b, '[', '5', 'i', 'x'};
    run([](Hwnd client) {
        ws_post_msg(client, WM_COMMAND, IDM_LOG_FILE, CMDSRC_MENU);
        ws_post_msg(client, WM_TIMER, kPollTimer);
    });
    EXPECT_FALSE(session_log.log_on);
    EXPECT_EQ(printer.printer_handle, -1);
    EXPECT_EQ(printer.printer_capture, "x");
    std::ifstream log("ZEM.LOG", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "\x1b[5ix");
}

}  // namespace
}  // namespace zem::test
