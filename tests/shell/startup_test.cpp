// The program run from start to end on the headless backend, with the user
// closing the window as soon as it shows.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/config_dialogs.h"
#include "config/settings.h"
#include "config/window_title.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/command_line.h"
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
        // The user's configuration folder is the case's, never the real one.
        setenv("XDG_CONFIG_HOME", path("xdg").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        TempDirTest::TearDown();
    }
    // Runs the program; the user does what `act` posts, then closes the
    // window (or, unless `close_at_once`, leaves that to what `act` set up).
    int run(const std::function<void(Hwnd client)>& act = {}, const StartOptions& options = {},
            bool close_at_once = true)
    {
        headless_ws.frame_responder = [&, act, close_at_once](HeadlessFrame& f) {
            frame_ = f;
            if (act)
                act(f.client);
            if (close_at_once)
                ws_post_msg(f.client, WM_CLOSE);
        };
        headless_ws.dialog_responder = [this](HeadlessDialog& d) {
            titles_at_dialog_.push_back(headless_ws.frames.at(0).title);
            headless_click(d.window, DID_OK);
        };
        return zem_main(options);
    }
    static void write_default(const char* text) { std::ofstream("default.vt") << text; }
    // A file in the user's configuration folder.
    void write_user_file(const char* name, const char* text)
    {
        std::filesystem::create_directories(path("xdg/zem"));
        std::ofstream(path("xdg/zem/") + name) << text;
    }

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
    // The greeting stays on here because the title is recorded only when the About box opens.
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
    // The attribute holds the background in its high four bits and the text colour in the low
    // four: 15 and 1 give 0xF1.
    EXPECT_EQ(vio_cell(0, 0).attr, 0xF1);
}

TEST_F(StartupTest, PortThatCannotOpenIsReportedAndTheProgramRuns)
{
    com.device_specs[0] = "/dev/ttyNONE";
    // Closed without a line ever opening: the exit status says so.
    EXPECT_EQ(run(), kExitLineNeverOpened);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text.substr(0, 29), "Unable to Open Port 'COM1' (e");
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{10});
}

TEST_F(StartupTest, ALineOpenedAfterAFailedStartEndsWell)
{
    com.device_specs[0] = "/dev/ttyNONE";
    com.device_specs[1] = "mem:";
    write_default("hello=off\n");
    std::ofstream("com2.vt") << "port=2\n";
    const int status = run([](Hwnd client) {
        headless_ws.dialog_responder = [](HeadlessDialog& d) {
            headless_select(d.window, 3402, 0);
            headless_click(d.window, DID_OK);
        };
        ws_post_msg(client, WM_COMMAND, IDM_OPEN, CMDSRC_MENU);
    });
    EXPECT_EQ(mem_line.opens, 1);
    EXPECT_EQ(status, 0);
}

TEST_F(StartupTest, DefaultFileIsLookedForHereThenInTheUsersFolder)
{
    write_user_file("default.vt", "hello=off\nname=User\n");
    run();
    EXPECT_STREQ(settings.name, "User");
    EXPECT_EQ(current_config.config_folder, path("xdg/zem"));

    write_default("hello=off\nname=Here\n");
    run();
    EXPECT_STREQ(settings.name, "Here");
    EXPECT_EQ(current_config.config_folder, ".");

    // From neither: Save as writes to the user's folder.
    std::filesystem::remove("default.vt");
    std::filesystem::remove(path("xdg/zem/default.vt"));
    run();
    EXPECT_EQ(current_config.config_folder, "");
}

TEST_F(StartupTest, CommandLineNamesTheConfigurationTheLineAndItsSpeed)
{
    com.device_specs[1] = "mem:";
    write_default("hello=off\nname=Default\nbaud=1200\n");
    write_user_file("host.vt", "port=2\nname=Host\nphone=5551234\n");
    std::vector<std::string> titles;
    headless_ws.box_responder = [](const ShownBox&) { return MBID_YES; };  // to break the connection at the end
    run(
        [&](Hwnd client) {
            // The dialer that the file's number opens, as File Open's would.
            headless_ws.dialog_responder = [&, client](HeadlessDialog& d) {
                titles.push_back(headless_ws.frames.at(0).title);
                headless_click(d.window, DID_CANCEL);
                ws_post_msg(client, WM_CLOSE);
            };
        },
        {.config_file = "", .open_file = "host.vt"}, false);
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{410});
    EXPECT_EQ(titles, std::vector<std::string>{"ZEM - Host"});
    EXPECT_EQ(mem_line.baud, 1200);  // the rest of default.vt still holds
    EXPECT_EQ(current_config.config_file_name, "host.vt");
    EXPECT_EQ(current_config.config_folder, path("xdg/zem"));

    // A DEVICE is COM1 whatever the configuration's port; -b overrides its speed.
    com.device_specs[0] = "mem:";
    com.device_specs[1] = "/dev/ttyNONE";
    write_default("hello=off\nport=2\nbaud=1200\n");
    mem_line = {};
    headless_ws.boxes.clear();
    run({}, {.config_file = "", .open_file = "", .line_given = true, .baud = 115200});
    EXPECT_EQ(mem_line.opens, 1);
    EXPECT_EQ(mem_line.baud, 115200);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// A port named on the command line keeps its line whatever the files read
// at start-up say; the other ports take the files', and a file opened later
// sets every port it names.
TEST_F(StartupTest, CommandLinePortsWinOverTheStartUpFiles)
{
    write_default("hello=off\ncom1=/dev/ttyNONE\ncom2=exec:from default\n");
    write_user_file("host.vt", "com2=exec:from host\ncom3=exec:from host\n");
    std::ofstream("later.vt") << "com1=exec:later\n";
    char zem[] = "zem", com1[] = "--com1=mem:", com3[] = "--com3", spec[] = "exec:given";
    char* argv[] = {zem, com1, com3, spec};
    StartOptions options;
    ASSERT_EQ(take_command_line(4, argv, options, stdout, stderr), -1);
    options.open_file = "host.vt";
    EXPECT_EQ(run({}, options), 0);
    EXPECT_EQ(com.device_specs[0], "mem:");
    EXPECT_EQ(com.device_specs[1], "exec:from host");
    EXPECT_EQ(com.device_specs[2], "exec:given");
    EXPECT_EQ(mem_line.opens, 1);

    std::string problems;
    ASSERT_TRUE(read_config_file("later.vt", problems));
    EXPECT_EQ(com.device_specs[0], "exec:later");
    EXPECT_EQ(com.device_specs[2], "exec:given");
}

TEST_F(StartupTest, ShutdownClosesTheLogAndThePrinter)
{
    write_default("hello=off\n");
    // ESC [ 5 i sends the text that follows to the printer, so the x is printed.
    mem_line.to_terminal = {0x1b, '[', '5', 'i', 'x'};
    // The order counts: the log has to be on before the poll reads the line, or the bytes would be
    // missing from it. The timer message is posted by hand, since nothing in this test advances
    // the simulated clock.
    run([](Hwnd client) {
        ws_post_msg(client, WM_COMMAND, IDM_LOG_FILE, CMDSRC_MENU);
        ws_post_msg(client, WM_TIMER, kPollTimer);
    });
    EXPECT_FALSE(session_log.log_on);
    EXPECT_EQ(printer.printer_handle, -1);
    EXPECT_EQ(printer.printer_capture, "x");
    std::ifstream log("ZEM.LOG", std::ios::binary);
    // The log keeps the raw stream, escape sequence included, while the printer received only the
    // x.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "\x1b[5ix");
}

}  // namespace
}  // namespace zem::test
