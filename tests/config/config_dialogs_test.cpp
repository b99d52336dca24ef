// File Open and Save as from the menu, the window title, and a configuration
// that goes to a file and comes back whole.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/config_dialogs.h"
#include "config/settings.h"
#include "config/window_title.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// Works the File menu as a user would: a command goes to the terminal window, a responder acts on
// the dialog that opens, and the test then reads settings, title, files and recorded boxes. Files
// are named relative to the current directory, which is the test's own temporary one.
class ConfigDialogTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        // Ports 1 and 2 both lead to memory, so a file can choose either one without a real
        // device.
        com.device_specs[0] = com.device_specs[1] = "mem:";
        client_ = create_terminal_window();
    }
    // The responder has to be in place before the command is sent, because the dialog is opened
    // and worked while the command is handled. It holds its own copy of act, since it stays
    // installed after this returns.
    void use(int command, const std::function<void(HeadlessDialog&)>& act)
    {
        headless_ws.dialog_responder = [act](HeadlessDialog& d) { act(d); };
        ws_send_msg(client_, WM_COMMAND, MParam(command), CMDSRC_MENU);
    }
    // Save as with the name typed into the dialog and Ok pressed.
    void save_as(const std::string& name)
    {
        // Control 3307 is the file name entry. The name is captured by value, as the responder
        // outlives this call.
        use(IDM_SAVE_AS, [name](HeadlessDialog& d) {
            headless_type(d.window, 3307, name);
            headless_click(d.window, DID_OK);
        });
    }
    // Open with the list entry chosen and Open pressed.
    void open_file(const std::string& name)
    {
        // The entry is looked up by its text and selected by its index: in a list of "both.vt" and
        // "user.vt", "user.vt" is 1. A missing name ends only this lambda, so the test itself goes
        // on after the failure is recorded.
        use(IDM_OPEN, [name](HeadlessDialog& d) {
            const HeadlessControl* list = headless_control(d.window, 3402);
            auto it = std::find(list->items.begin(), list->items.end(), name);
            ASSERT_NE(it, list->items.end()) << name;
            headless_select(d.window, 3402, int(it - list->items.begin()));
            headless_click(d.window, DID_OK);
        });
    }
    std::string title() const { return ws_query_window_text(terminal_window.frame); }
    // Runs the window's polling until the first row shows the text, for at
    // most 10 s of real time; what the row shows then.
    std::string first_row_once_it_shows(const std::string& text)
    {
        // The limit is read from clock_ms, so a caller must first turn the simulated clock off;
        // otherwise a text that never comes would not run into it.
        const std::uint32_t deadline = clock_ms() + 10000;
        while (row_trimmed(0) != text && !deadline_passed(clock_ms(), deadline)) {
            // Each round waits up to 100 ms for input, posts a poll tick and handles messages
            // until none are left, so the row is compared only after the input has been shown.
            com_wait_input(clock_ms() + 100);
            ws_post_msg(client_, WM_TIMER, kPollTimer);
            while (pump_messages()) {
            }
        }
        return row_trimmed(0);
    }
    // A file that cannot be opened gives an empty string, so a missing file shows up as a failed
    // comparison.
    static std::string file_text(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(ConfigDialogTest, TitleInItsThreeForms)
{
    // The three forms rank by what is known: the name in the settings comes before the file name,
    // and the bare program name is left when both are empty.
    current_config.config_file_name = "";
    update_title(client_);
    EXPECT_EQ(title(), "ZEM");
    current_config.config_file_name = "host.vt";
    update_title(client_);
    EXPECT_EQ(title(), "ZEM - host.vt");
    set_text(settings.name, "Big Iron");
    update_title(client_);
    EXPECT_EQ(title(), "ZEM - Big Iron");
}

TEST_F(ConfigDialogTest, SaveAsShowsTheIdentityAndTakesItWithinItsLimits)
{
    set_text(settings.name, "Old");
    set_text(settings.phone, "555");
    std::vector<std::string> shown;
    // The first loop reads the entries as the dialog filled them, before anything is typed over
    // them. They are the file name, name, phone, answerback and login script.
    use(IDM_SAVE_AS, [&](HeadlessDialog& d) {
        EXPECT_EQ(d.template_id, kSaveConfigDialog);
        EXPECT_EQ(d.controls.at(0).text, "Save Configuration");
        for (int id : {3307, 3308, 3309, 3310, 3311})
            shown.push_back(headless_control(d.window, id)->text);
        // With the entry limits raised, over-long text reaches the code behind Ok, which must cut
        // it itself: 40 n's become 31 and 24 nines become 19.
        for (int id : {3307, 3308, 3309, 3310, 3311})
            headless_control(d.window, id)->limit = 40;  // past what the dialog set
        headless_type(d.window, 3307, "Host");
        headless_type(d.window, 3308, std::string(40, 'n'));
        headless_type(d.window, 3309, std::string(24, '9'));
        headless_type(d.window, 3310, "ack^M");
        headless_type(d.window, 3311, "host.scr");
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"default.vt", "Old", "555", "", ""}));
    EXPECT_STREQ(settings.name, std::string(31, 'n').c_str());
    EXPECT_STREQ(settings.phone, std::string(19, '9').c_str());
    EXPECT_STREQ(settings.answerback, "ack^M");
    EXPECT_STREQ(settings.login, "host.scr");
    EXPECT_EQ(current_config.config_file_name, "host.vt");
    // The file gets the shortened phone number, the same as the settings, with a CR LF line end.
    EXPECT_NE(file_text("host.vt").find("phone=" + std::string(19, '9') + "\r\n"), std::string::npos);
    EXPECT_EQ(title(), "ZEM - " + std::string(31, 'n'));
}

TEST_F(ConfigDialogTest, SaveAsNamesTheFileByTheExtensionRule)
{
    // The name is cut at its first dot, put in lower case and given ".vt": "a.b.c" becomes "a.vt"
    // and "Main.CFG" becomes "main.vt".
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {{"MyHost", "myhost.vt"}, {"a.b.c", "a.vt"}, {"host.vt", "host.vt"}, {"Main.CFG", "main.vt"}};
    for (const auto& c : cases) {
        save_as(c.typed);
        EXPECT_TRUE(std::filesystem::exists(c.written)) << c.typed;
        EXPECT_EQ(current_config.config_file_name, c.written);
        EXPECT_EQ(title(), std::string("ZEM - ") + c.written);
    }
    // Four names give exactly four entries, so saving leaves no temporary or wrongly named file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);
}

TEST_F(ConfigDialogTest, SaveAsWritesWhereTheConfigurationCameFrom)
{
    // Pointing the variable into the temporary directory keeps the test out of the real user's
    // folder. The zem folder below it does not exist yet, so the save has to make it.
    setenv("XDG_CONFIG_HOME", path("xdg").c_str(), 1);
    // From no file: the user's folder, made for it.
    current_config.config_folder = "";
    save_as("first");
    EXPECT_TRUE(std::filesystem::is_regular_file(path("xdg/zem/first.vt")));
    // And the next one beside it.
    save_as("second");
    // Nothing resets config_folder between the two saves, so the second shows that the first one
    // set it.
    EXPECT_TRUE(std::filesystem::is_regular_file(path("xdg/zem/second.vt")));
    // From a file opened here: here.
    std::ofstream("here.vt") << "name=Here\n";
    // Opening a file moves the save folder as well: from the user's folder back to the current
    // directory.
    open_file("here.vt");
    save_as("third");
    EXPECT_TRUE(std::filesystem::is_regular_file("third.vt"));
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ConfigDialogTest, OpenListsTheFilesOfTheUsersFolderToo)
{
    setenv("XDG_CONFIG_HOME", path("xdg").c_str(), 1);
    std::filesystem::create_directories(path("xdg/zem"));
    std::ofstream(path("xdg/zem/user.vt")) << "name=User\n";
    // "both.vt" is in both folders with different contents, so the name read from it tells which
    // copy was opened. The list must show it only once.
    std::ofstream(path("xdg/zem/both.vt")) << "name=There\n";
    std::ofstream("both.vt") << "name=Here\n";
    std::vector<std::string> listed;
    use(IDM_OPEN, [&](HeadlessDialog& d) {
        listed = headless_control(d.window, 3402)->items;
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"both.vt", "user.vt"}));
    open_file("user.vt");
    EXPECT_STREQ(settings.name, "User");
    open_file("both.vt");  // the current directory's comes first
    EXPECT_STREQ(settings.name, "Here");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ConfigDialogTest, SaveAsWithoutAUsableNameKeepsTheDialogOpen)
{
    // The four unusable names are an empty one, one with a leading space, one that starts with a
    // control character, and one with bytes outside ASCII.
    for (const char* typed : {"", " lead", "\x01x", "\xc3\xa9t\xc3\xa9"}) {
        headless_ws.boxes.clear();
        bool still_open = false;
        use(IDM_SAVE_AS, [&](HeadlessDialog& d) {
            headless_type(d.window, 3307, typed);
            headless_click(d.window, DID_OK);
            // A close that Ok had only posted would still be in the queue, so it is emptied before
            // asking whether the dialog is there.
            while (pump_messages()) {
            }
            still_open = headless_dialog(d.window) != nullptr;
            // The dialog is still open at this point and has to be cancelled, or the menu command
            // would not finish.
            headless_click(d.window, DID_CANCEL);
        });
        EXPECT_TRUE(still_open) << typed;
        ASSERT_EQ(headless_ws.boxes.size(), 1u) << typed;
        EXPECT_EQ(headless_ws.boxes[0].text, "No Filename Specified");
        EXPECT_EQ(headless_ws.boxes[0].title, "Save Config");
        EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
    }
    EXPECT_EQ(current_config.config_file_name, "default.vt");
    // No attempt wrote a file, not even one under the default name.
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(ConfigDialogTest, SaveAsThatCannotWriteStillTakesTheIdentity)
{
    use(IDM_SAVE_AS, [](HeadlessDialog& d) {
        // The folder "no-dir" does not exist, so the write fails. The identity is taken all the
        // same, and the title changes with it.
        headless_type(d.window, 3307, "no-dir/host");
        headless_type(d.window, 3308, "Kept");
        headless_click(d.window, DID_OK);
    });
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "File Not Opened!");
    EXPECT_EQ(headless_ws.boxes[0].title, "ZEM");
    EXPECT_STREQ(settings.name, "Kept");
    EXPECT_EQ(title(), "ZEM - Kept");
}

TEST_F(ConfigDialogTest, OpenListsTheConfigurationFilesOfThisDirectoryOnly)
{
    // "A.VT" is listed because the case of the extension does not matter, while "vt" has no
    // extension and is left out. The hidden file is listed too.
    for (const char* name : {"b.vt", "A.VT", ".hidden.vt", "notes.txt", "vt"})
        std::ofstream(name) << "baud=9600\n";
    // A directory is not listed even when its name fits, and files in subdirectories are not
    // searched for.
    std::filesystem::create_directory("dir.vt");
    std::filesystem::create_directory("sub");
    std::ofstream("sub/other.vt") << "\n";
    std::vector<std::string> listed;
    std::string directory;
    use(IDM_OPEN, [&](HeadlessDialog& d) {
        EXPECT_EQ(d.template_id, kOpenConfigDialog);
        listed = headless_control(d.window, 3402)->items;
        directory = headless_control(d.window, 3401)->text;
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{".hidden.vt", "A.VT", "b.vt"}));
    // The directory shown is cut to its first 129 characters, so a long temporary path still
    // compares equal.
    EXPECT_EQ(directory, std::filesystem::current_path().string().substr(0, 129));
}

TEST_F(ConfigDialogTest, OpenReadsTheFileOpensItsPortAndRefreshesTheScreen)
{
    // Port 1 is open beforehand, so the file's port=2 makes File Open change ports, not just open
    // one.
    ASSERT_EQ(com_open(client_), 1);
    std::ofstream("host.vt") << "port=2\r\nbaud=9600\r\nname=Host\r\nbackcolor=blue\r\n";
    // Leaves text in the first row and the cursor at row 4, column 4 counted from zero, so that
    // the cleared row and the cursor at 0,0 prove a refresh.
    feed("old text\x1b[5;5H");
    open_file("host.vt");
    EXPECT_EQ(com.open_port, 2);
    EXPECT_EQ(mem_line.baud, 9600);
    EXPECT_EQ(current_config.config_file_name, "host.vt");
    EXPECT_EQ(title(), "ZEM - Host");
    EXPECT_EQ(row_trimmed(0), "");
    EXPECT_EQ(term.cursor_row, 0);
    EXPECT_EQ(term.cursor_col, 0);
    // The high digit 1 is the blue background and the low digit 7 the text colour.
    EXPECT_EQ(cell(0, 0).attr, 0x17);  // cleared in the new colours
    EXPECT_EQ(headless_ws.frames.at(0).fill_colour, CLR_DARKBLUE);
}

// A file that changes what the open port leads to closes its line and opens
// the new one; one that leaves it alone keeps the line as it is.
TEST_F(ConfigDialogTest, OpenReopensThePortWhoseLineTheFileChanged)
{
    clock_state.simulated = false;  // the commands' output comes in real time
    // The sleep keeps each line open after its text is printed, so the line ends only when it is
    // closed.
    std::ofstream("first.vt") << "port=1\r\ncom1=exec:printf first; exec sleep 100\r\n";
    std::ofstream("second.vt") << "port=1\r\ncom1=exec:printf second; exec sleep 100\r\n";
    // This file names port 1 but no com1 spec, so the spec from second.vt must stay in force along
    // with its running command.
    std::ofstream("same.vt") << "port=1\r\nname=Same\r\n";
    open_file("first.vt");
    EXPECT_EQ(first_row_once_it_shows("first"), "first");
    open_file("second.vt");
    EXPECT_EQ(first_row_once_it_shows("second"), "second");
    EXPECT_EQ(com.device_specs[0], "exec:printf second; exec sleep 100");
    EXPECT_EQ(com.open_port, 1);
    open_file("same.vt");
    EXPECT_EQ(com.device_specs[0], "exec:printf second; exec sleep 100");
    // A reopened line would run its printf again and show "second". The call therefore waits out
    // its full 10 seconds and must return an empty row.
    EXPECT_EQ(first_row_once_it_shows("second"), "");  // the screen cleared, the same line open
    EXPECT_TRUE(headless_ws.boxes.empty());
    com_close();
    EXPECT_TRUE(wait_for_children());  // the first command's too
}

// A spec the file has wrong is told once, naming the file's line; the rest
// of the file is in force and the port opens on the line it had.
TEST_F(ConfigDialogTest, OpenTellsOfABadSpecAndOpensTheRest)
{
    // The bad spec stands between two good lines, so both the name before it and the baud rate
    // after it show that reading went on.
    std::ofstream("bad.vt") << "name=Bad\r\ncom1=tcp:host\r\nbaud=9600\r\n";
    open_file("bad.vt");
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "bad.vt, line 2: No port number in 'tcp:host'");
    // The rejected spec leaves the earlier one in place, and port 1 opens on that.
    EXPECT_EQ(com.device_specs[0], "mem:");
    EXPECT_EQ(com.open_port, 1);
    EXPECT_EQ(mem_line.baud, 9600);
    EXPECT_STREQ(settings.name, "Bad");
}

TEST_F(ConfigDialogTest, OpenByDoubleClickAndWithNothingChosen)
{
    std::ofstream("host.vt") << "name=Clicked\n";
    bool waited = false;
    use(IDM_OPEN, [&](HeadlessDialog& d) {
        headless_click(d.window, DID_OK);  // nothing chosen: the dialog waits
        // Handles whatever Ok may have posted, so the check below sees the dialog's settled state.
        while (pump_messages()) {
        }
        waited = headless_dialog(d.window) != nullptr && headless_control(d.window, DID_OK)->enabled;
        // The last argument makes the selection a double click. Ok is not pressed again, so the
        // double click alone has to open the file.
        headless_select(d.window, 3402, 0, true);
    });
    EXPECT_TRUE(waited);
    EXPECT_STREQ(settings.name, "Clicked");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ConfigDialogTest, OpenOfAFileThatIsGoneChangesNothing)
{
    std::ofstream("gone.vt") << "name=Gone\n";
    set_text(settings.name, "Before");
    use(IDM_OPEN, [](HeadlessDialog& d) {
        // The file goes after the dialog has listed it, so the entry can still be chosen but the
        // open fails.
        std::filesystem::remove("gone.vt");
        headless_select(d.window, 3402, 0);
        headless_click(d.window, DID_OK);
    });
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "Config File Not Opened!");
    EXPECT_EQ(headless_ws.boxes[0].title, "zem");
    EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
    EXPECT_STREQ(settings.name, "Before");
    EXPECT_EQ(current_config.config_file_name, "default.vt");
}

TEST_F(ConfigDialogTest, OpenWhileConnectedAsksFirst)
{
    ASSERT_EQ(com_open(client_), 1);
    // An open port together with a phone number is what the test sets up as a connection before
    // trying to open a file.
    set_text(settings.phone, "5551234");
    std::ofstream("host.vt") << "name=Next\n";
    headless_ws.box_responder = [](const ShownBox&) { return MBID_NO; };
    open_file("host.vt");
    // After No the command stops before the dialog, and nothing has been sent down the line.
    EXPECT_TRUE(headless_ws.dialogs_opened.empty());
    EXPECT_EQ(mem_line.from_terminal, "");

    headless_ws.box_responder = [](const ShownBox&) { return MBID_YES; };
    open_file("host.vt");
    // After Yes the hang-up command goes out on the old line, and only then is the new file used.
    EXPECT_EQ(mem_line.from_terminal, "+++ATH\r");
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{kOpenConfigDialog});
    EXPECT_STREQ(settings.name, "Next");
    // One question for each attempt, and no further box once the answer is Yes.
    EXPECT_EQ(headless_ws.boxes.size(), 2u);
}

// What the user set, saved and opened again in a fresh run, comes back the
// same: settings, colours and title. Saving it again gives the same file.
TEST_F(ConfigDialogTest, SavedConfigurationComesBackWhole)
{
    // The inverse pass matters because a reversed screen shows text and background swapped; the
    // file must carry the colours as set, not as shown.
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse screen" : "normal screen");
        std::filesystem::remove("host.vt");
        settings.baud = 9600;
        settings.terminal = kVt100;
        set_text(settings.init, "ATZ");
        ASSERT_EQ(com_open(client_), 1);
        settings.forecolor = term.text_colour = 3;  // cyan on blue, bold in magenta
        settings.backcolor = term.back_colour = 1;
        term.bold_colour = 5;
        // Called once all three colours are set, so the attributes are worked out from the
        // complete set.
        update_attributes();
        if (inverse)
            feed("\x1b[?5h");
        use(IDM_SAVE_AS, [](HeadlessDialog& d) {
            headless_type(d.window, 3307, "Host");
            headless_type(d.window, 3308, "Far Host");
            headless_click(d.window, DID_OK);
        });
        const std::string saved = file_text("host.vt");
        // A copy, because reset_all below wipes the global settings; the colours and the title are
        // kept aside for the same reason.
        const SessionSettings before = settings;
        const std::int16_t text = term.text_colour, back = term.back_colour, bold = term.bold_colour;
        const std::string title_before = title();

        // The reset also undoes the fixture's setup, so the clock, the memory line and the window
        // are set up again before the file is opened.
        reset_all();  // a fresh run, then File Open
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        open_file("host.vt");
        EXPECT_EQ(settings.baud, before.baud);
        EXPECT_EQ(settings.terminal, before.terminal);
        EXPECT_EQ(settings.screen, before.screen);
        EXPECT_STREQ(settings.init, before.init);
        EXPECT_STREQ(settings.name, before.name);
        EXPECT_EQ(term.text_colour, text);
        EXPECT_EQ(term.back_colour, back);
        EXPECT_EQ(term.bold_colour, bold);
        EXPECT_EQ(title(), title_before);

        std::filesystem::remove("host.vt");
        // Only the file name is typed, so the name "Far Host" and the other values must come from
        // the file just opened for the bytes to match.
        save_as("Host");
        EXPECT_EQ(file_text("host.vt"), saved);
        // Opening it once more while it shows inverse keeps the colours too.
        open_file("host.vt");
        EXPECT_EQ(term.text_colour, text);
        EXPECT_EQ(term.back_colour, back);
    }
}

}  // namespace
}  // namespace zem::test
