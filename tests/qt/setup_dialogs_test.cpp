// The File, Setup and Modem dialogs as the user meets them: chosen from the
// menu of the terminal window, looked at, operated, and their effect on the
// session.
#include <stdlib.h>

#include <QListWidget>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "config/window_title.h"
#include "dialer/autodial.h"
#include "dialer/dialer_flags.h"
#include "dialog_user.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/terminal_window.h"
#include "support/scratch_dir.h"

namespace zem::qt_test {
namespace {

// The names in the current directory, sorted.
std::vector<std::string> files_here()
{
    // The listing doesn't go into subdirectories, but a directory's own name would be in it. An
    // empty directory gives an empty vector, which the Save As test expects when nothing was
    // written.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("."))
        out.push_back(e.path().filename().string());
    // directory_iterator promises no order, so without the sort a comparison with a fixed list
    // could fail by chance.
    std::sort(out.begin(), out.end());
    return out;
}

using SetupDialogsTest = MenuDialogTest;

constexpr int kOpen = 1010, kSaveAs = 1020, kTerminal = 3010, kComm = 3020, kDialer = 3030;

// Some labels occur twice, such as "Application" for 3106 and 3109 or "Normal" for 3110 and 3118,
// so the tests click and check buttons by id, not by text.
const DialogLook kTerminalLook = {
    "--- ZEM Terminal Configuration ---",
    {"Compatibility:", "Keypad:", "Cursor Keys:", "Editing Keys:", "Enter Key:", "Backsp Key:", "Screen:",
     "Character Set:", "Scrollback Lines:"},
    {{3102, "VT200"}, {3103, "VT100"}, {3104, "VT52"}, {3106, "Application"}, {3107, "Numeric"},
     {3109, "Application"}, {3110, "Normal"}, {3112, "Return"}, {3113, "Linefeed"}, {3115, "DEL"},
     {3116, "BS"}, {3118, "Normal"}, {3119, "Inverse"}, {3121, "DEC"}, {3122, "IBM"}, {3123, "Auto Wrap"},
     {3124, "Auto Print"}, {3125, "Print Ctrl"}, {3126, "Bell"}, {3127, "Local Echo"}, {3129, "By Name"},
     {3130, "By Position"}, {3131, "10000"}, {3132, "Log Timestamps"}, {1, "Ok"}, {8, "Reset"}, {2, "Cancel"}},
};

struct TerminalCase {
    const char* what;
    std::vector<int> clicks;  // the last one ends the dialog
    // The ids that are checked after every click but the last, in ascending order. The comparison
    // is exact, so a button missing here must be unchecked.
    std::vector<int> checked_before_end;
    // terminal, keypad_app, enter, backsp, screen, charset, wrap, bell, echo
    std::tuple<int, bool, int, int, bool, int, bool, bool, bool> after;
    // Whether the attribute of the top left cell differs once the dialog has gone. It shows that
    // Ok reaches the screen itself and not just the settings.
    bool recoloured;
};

// From the common start, 3119 takes over from 3118 and 3104 from 3103, 3123 unticks Auto Wrap and
// 3126 ticks Bell. The first two cases therefore show the same buttons before the end and differ
// by the closing button alone. In the third, terminal, keypad, Enter, Backspace, bell and echo
// change although Cancel closes the dialog.
const TerminalCase kTerminalCases[] = {
    {"inverse, VT52, wrap off, bell on, Ok",
     {3119, 3104, 3123, 3126, DID_OK},
     {3104, 3106, 3110, 3113, 3116, 3119, 3122, 3126, 3127, 3129},
     {kVt52, true, 0x0A, 0x08, true, kCharsetIbm, false, true, true},
     true},
    {"the same, Cancel",
     {3119, 3104, 3123, 3126, DID_CANCEL},
     {3104, 3106, 3110, 3113, 3116, 3119, 3122, 3126, 3127, 3129},
     {kVt100, true, 0x0A, 0x08, false, kCharsetIbm, true, false, true},
     false},
    // Reset acts at once; the Screen and Character Set groups stay as shown.
    {"Reset, Cancel",
     {8, DID_CANCEL},
     {3102, 3107, 3110, 3112, 3115, 3118, 3122, 3123, 3126, 3129},
     {kVt220, false, 0x0D, 0x7F, false, kCharsetIbm, true, true, false},
     false},
};

TEST_F(SetupDialogsTest, TerminalShowsTheSettingsAndAppliesThemOnOk)
{
    // Each pass sets its starting values anew, because the case before may have changed them
    // through Ok or Reset.
    for (const TerminalCase& c : kTerminalCases) {
        SCOPED_TRACE(c.what);
        settings.terminal = kVt100;
        // The keypad mode lives in the terminal state, not in the settings, yet the dialog shows
        // and changes it with the rest.
        term.keypad_app = true;
        settings.enter = 0x0A;
        settings.backsp = 0x08;
        settings.screen = false;
        settings.charset = kCharsetIbm;
        settings.wrap = true;
        settings.bell = false;
        settings.echo = true;
        // Read anew in each pass: the first case leaves the screen recoloured, so the later ones
        // must compare with what they found and not with the first colours.
        const std::uint8_t attr_before = vio_cell(0, 0).attr;
        choose(kTerminal, [&c](const ShownDialog& d) {
            expect_look(d, kTerminalLook);
            expect_tidy(d);
            // These follow from the values above: VT100 gives 3103, the application keypad 3106,
            // Enter 0x0A 3113, Backspace 0x08 3116, the normal screen 3118, IBM 3122, wrap 3123
            // and echo 3127. Bell is off, so 3126 is absent. 3110 and 3129 come from state this
            // test doesn't set.
            EXPECT_EQ(d.checked_buttons(), (std::vector<int>{3103, 3106, 3110, 3113, 3116, 3118, 3122, 3123, 3127, 3129}));
            // Stops one short of the end, since the last click closes the dialog and the buttons
            // must be read before that. A case needs at least one click for back() below.
            for (std::size_t i = 0; i + 1 < c.clicks.size(); ++i)
                d.click(c.clicks[i]);
            d.settle();
            EXPECT_EQ(d.checked_buttons(), c.checked_before_end);
            d.click(c.clicks.back());
        });
        EXPECT_EQ(std::make_tuple(int(settings.terminal), term.keypad_app, int(settings.enter), int(settings.backsp),
                                  settings.screen, int(settings.charset), settings.wrap, settings.bell, settings.echo),
                  c.after);
        EXPECT_EQ(vio_cell(0, 0).attr != attr_before, c.recoloured);
    }
}

// "None" stands for 3218 under flow control and for 3214 under parity, so the id tells which one
// is meant.
const DialogLook kCommLook = {
    "--- ZEM Communications Configuration ---",
    {"Comm Port:", "Data Bits:", "Stop Bits:", "Flow Control:", "Parity:", "Baud Rate:", "Leads to:"},
    {{3202, "COM1"}, {3203, "COM2"}, {3204, "COM3"}, {3205, "7 Bits"}, {3206, "8 Bits"}, {3208, "1 Bit"},
     {3209, "2 Bits"}, {3216, "Software"}, {3217, "Hardware"}, {3218, "None"}, {3211, "Odd"}, {3212, "Even"},
     {3213, "Space"}, {3214, "None"}, {3220, "300"}, {3221, "1200"}, {3222, "2400"}, {3223, "4800"},
     {3224, "9600"}, {3225, "19200"}, {3234, "Reconnect"}, {1, "Ok"}, {2, "Cancel"}},
};

TEST_F(SetupDialogsTest, CommChangesTheLineOnOkAndNothingOnCancel)
{
    struct Case {
        int end;
        // baud, bits, parity, stop, flow; the port open afterwards
        std::tuple<int, int, int, int, int> after;
        // 1 after Ok, because COM1 is the port checked in the dialog, and 0 after Cancel, which
        // must not open one.
        int open_port;
    };
    // The Ok row differs from the starting values in all five fields, so a field the dialog failed
    // to store would show. The values are codes where they aren't plain numbers: stop 0 is "1 Bit"
    // and 2 is "2 Bits", parity 2 is Even and 4 is Space, flow 1 is Hardware and 2 is None.
    const Case cases[] = {
        {DID_OK, {9600, 8, 2, 0, 1}, 1},
        {DID_CANCEL, {4800, 7, 4, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        settings.baud = 4800;
        settings.bits = 7;
        settings.parity = 4;
        settings.stop = 2;
        settings.flow = 2;
        choose(kComm, [&c](const ShownDialog& d) {
            expect_look(d, kCommLook);
            expect_tidy(d);
            EXPECT_EQ(d.checked_buttons(), (std::vector<int>{3202, 3205, 3209, 3213, 3218, 3223, 3234}));
            // One click in each of five groups: 9600, 8 Bits, Even, 1 Bit and Hardware. Each
            // replaces the button checked before it, while COM1 and Reconnect stay as they were.
            for (int id : {3224, 3206, 3212, 3208, 3217})
                d.click(id);
            EXPECT_EQ(d.checked_buttons(), (std::vector<int>{3202, 3206, 3208, 3212, 3217, 3224, 3234}));
            d.click(c.end);
        });
        EXPECT_EQ(std::make_tuple(int(settings.baud), int(settings.bits), int(settings.parity), int(settings.stop),
                                  int(settings.flow)),
                  c.after);
        EXPECT_EQ(com.open_port, c.open_port);
        // Looks past the settings at the line that was opened, which must have been given the new
        // values. After Cancel no port is open, so there is nothing to compare.
        if (c.open_port) {
            EXPECT_EQ(mem_line.baud, 9600);
            EXPECT_EQ(std::make_tuple(int(mem_line.bits), int(mem_line.parity), int(mem_line.stop)),
                      std::make_tuple(8, 2, 0));
        }
        // Closes the port that Ok opened; the Cancel case, which comes next, expects to find none
        // open.
        com_close();
    }
}

const DialogLook kDialerLook = {
    "-- ZEM Dialer Setup --",
    {"Modem Init:", "Dial Method:", "Dial Max:", "Dial Wait:", "Dial Prefix:", "Dial Suffix:", "Hangup:"},
    {{3505, "Tone"}, {3506, "Pulse"}, {3516, "Software"}, {3517, "Hardware"}, {1, "Ok"}, {2, "Cancel"},
     {3503, "ATZ"}, {3508, "30"}, {3510, "40"}, {3512, "ATDT"}, {3514, "W"}},
};

TEST_F(SetupDialogsTest, DialerReadsItsFieldsOnOk)
{
    struct Case {
        const char* what;
        std::vector<IdText> typed;
        int end;
        // init, dialmax, dialwait, dialsuffix, dialmethod, hangup, modem_initialised
        std::tuple<std::string, int, int, std::string, int, int, bool> after;
    };
    // In the first case 0 is raised to 1 for Dial Max, 5 to 15 for Dial Wait, and the eight
    // characters of the suffix are cut to seven. The init string is unchanged there, so the modem
    // still counts as initialised; a new string stored by Ok clears that flag, and one dropped by
    // Cancel doesn't.
    const Case cases[] = {
        {"numbers below their least, a long suffix, tone and software hangup",
         {{3508, "0"}, {3510, "5"}, {3514, "12345678"}},
         DID_OK,
         {"ATZ", 1, 15, "1234567", 0, 1, true}},
        {"a new init string", {{3503, "AT&F"}}, DID_OK, {"AT&F", 30, 40, "W", 0, 1, false}},
        {"Cancel", {{3503, "AT&F"}, {3510, "5"}}, DID_CANCEL, {"ATZ", 30, 40, "W", 1, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_text(settings.init, "ATZ");
        set_text(settings.dialprefix, "ATDT");
        set_text(settings.dialsuffix, "W");
        settings.dialmax = 30;
        settings.dialwait = 40;
        settings.dialmethod = 1;
        settings.hangup = 0;
        // Must be true beforehand, or the case with a new init string couldn't show that Ok clears
        // it.
        dialer.modem_initialised = true;
        choose(kDialer, [&c](const ShownDialog& d) {
            expect_look(d, kDialerLook);
            expect_tidy(d);
            // Pulse for dial method 1 and Hardware for hangup 0, the opposite of what is clicked
            // below.
            EXPECT_EQ(d.checked_buttons(), (std::vector<int>{3506, 3517}));
            for (const auto& [id, text] : c.typed)
                d.type(id, text);
            // Tone and Software are clicked in every case, so the Cancel row, which keeps 1 and 0,
            // also proves that the buttons are dropped.
            d.click(3505);
            d.click(3516);
            d.click(c.end);
        });
        EXPECT_EQ(std::make_tuple(std::string(settings.init), int(settings.dialmax), int(settings.dialwait),
                                  std::string(settings.dialsuffix), int(settings.dialmethod), int(settings.hangup),
                                  dialer.modem_initialised),
                  c.after);
    }
}

TEST_F(SetupDialogsTest, SaveAsWritesTheNamedFileInLowerCase)
{
    struct Case {
        const char* typed_name;
        std::string box;  // the warning the user is shown, if any
        std::vector<std::string> files;
        std::string title;
    };
    // "MyHost" is put in lower case and gets the extension .vt. The name " x", which starts with a
    // blank, counts as no name: a warning comes, no file is written and the title stays empty.
    const Case cases[] = {
        {"MyHost", "", {"myhost.vt"}, "ZEM - Big Host"},
        {" x", "No Filename Specified", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed_name);
        // A fresh directory for each case, since files_here() must find just what this case saved.
        const test::ScratchDir dir;
        ws_set_window_text(terminal_window.frame, "");
        set_text(settings.phone, "5551234");
        set_text(settings.login, "host.scr");
        const DialogLook look = {
            "",
            {"Save Configuration", "File Name:", "System Name:", "Phone #:", "Answerback:", "Login File:"},
            {{3307, "default.vt"}, {3308, ""}, {3309, "5551234"}, {3310, ""}, {3311, "host.scr"}},
        };
        // Declared inside the loop so that they start empty; if they are still empty after the
        // dialog, no box was shown.
        std::string box_text, box_title;
        // Set up before the dialog is opened, because the box appears while Ok is being handled.
        // Clicking its button here lets the dialog go on.
        const WhenShown<QMessageBox> when_box([&](QMessageBox& box) {
            box_text = box.text().toStdString();
            box_title = box.windowTitle().toStdString();
            box.button(QMessageBox::Ok)->click();
        });
        choose(kSaveAs, [&](const ShownDialog& d) {
            expect_look(d, look);
            expect_tidy(d);
            d.type(3307, c.typed_name);
            d.type(3308, "Big Host");
            d.click(DID_OK);
            // Without a warning, Ok has ended the dialog, so it must not be operated further.
            if (c.box.empty())
                return;
            // The warning comes, and the dialog stays for another name.
            d.settle();
            EXPECT_EQ(box_text, c.box);
            EXPECT_EQ(box_title, "Save Config");
            EXPECT_TRUE(d.window->isVisible());
            // The refused Ok left the dialog open, so Cancel has to end it.
            d.click(DID_CANCEL);
        });
        EXPECT_EQ(box_text, c.box);
        EXPECT_EQ(files_here(), c.files);
        EXPECT_EQ(title(), c.title);
        if (!c.files.empty()) {
            EXPECT_EQ(current_config.config_file_name, "myhost.vt");
            const std::string written = test::file_text(c.files[0]);
            // The line end is part of the search, so a value with anything after it wouldn't
            // match, nor would a file with bare line feeds.
            EXPECT_NE(written.find("name=Big Host\r\n"), std::string::npos) << written;
            EXPECT_NE(written.find("phone=5551234\r\n"), std::string::npos) << written;
        }
        // The save has changed the current file name to myhost.vt, but the next pass expects the
        // dialog to offer default.vt and an empty system name again.
        settings = {};
        current_config = {};
    }
}

TEST_F(SetupDialogsTest, OpenListsTheConfigurationsHereAndReadsTheChosenOne)
{
    enum class How { open_button, double_click, cancel };
    struct Case {
        How how;
        const char* file;
        // name, baud, config_file_name, open port
        std::tuple<std::string, int, std::string, int> after;
        std::string title;
    };
    // Other.VT has no baud line, so its 2400 is the value the settings had already, as the Cancel
    // row shows. Both ways of opening also open port 1 and set the title; Cancel leaves the title
    // empty and the port closed.
    const Case cases[] = {
        {How::open_button, "host.vt", {"Host A", 9600, "host.vt", 1}, "ZEM - Host A"},
        {How::double_click, "Other.VT", {"Other", 2400, "Other.VT", 1}, "ZEM - Other"},
        {How::cancel, "host.vt", {"", 2400, "default.vt", 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.how));
        const test::ScratchDir dir;
        test::make_file("host.vt", "name=Host A\r\nbaud=9600\r\n");
        test::make_file("Other.VT", "name=Other\r\n");
        test::make_file(".hidden.vt", "name=Hidden\r\n");
        // This file and the directory sub.vt below are there to be left out of the list: one has
        // another extension, the other has the right one but isn't a file.
        test::make_file("notes.txt", "name=Notes\r\n");
        std::filesystem::create_directory("sub.vt");
        ws_set_window_text(terminal_window.frame, "");
        choose(kOpen, [&c, &dir](const ShownDialog& d) {
            expect_look(d, {"", {dir.dir()}, {{1, "Open"}, {2, "Cancel"}}});
            expect_tidy(d);
            auto* list = qobject_cast<QListWidget*>(d.widget(3402));
            ASSERT_NE(list, nullptr);
            QStringList listed;
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            // The order ignores case, since by plain character codes "Other.VT" would come before
            // "host.vt". The extension matches in capitals too, and a leading dot doesn't hide a
            // file.
            EXPECT_EQ(listed, (QStringList{".hidden.vt", "host.vt", "Other.VT"}));
            const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(c.file), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            // visualItemRect() gives viewport coordinates, which is why the mouse events go to the
            // viewport and not to the list.
            const QPoint at = list->visualItemRect(found[0]).center();
            // The first click of a double click selects as a click does.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            if (c.how == How::double_click) {
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                // The double click opens the file by itself, so no button is pressed after it.
                return;
            }
            d.click(c.how == How::open_button ? DID_OK : DID_CANCEL);
        });
        EXPECT_EQ(std::make_tuple(std::string(settings.name), int(settings.baud), current_config.config_file_name,
                                  int(com.open_port)),
                  c.after);
        EXPECT_EQ(title(), c.title);
        if (com.open_port) {
            EXPECT_EQ(mem_line.baud, settings.baud);
        }
        com_close();
        settings = {};
        current_config = {};
    }
}

constexpr int kDial = 4010, kHangup = 4030;

// The dialer on the modem simulator, whose log says what the modem heard.
class DialerDialogTest : public SetupDialogsTest {
protected:
    // The scratch directory is made after the base is set up and removed before the base is torn
    // down. TearDown() closes the line first, as the simulator keeps its log in that directory.
    void SetUp() override
    {
        SetupDialogsTest::SetUp();
        dir_.emplace();
    }
    void TearDown() override
    {
        com_close();
        dir_.reset();
        SetupDialogsTest::TearDown();
    }
    void open_modem(const std::string& dials)
    {
        // The simulator runs as a program in place of a device on the first port. Its log has a
        // relative name, so it lands in the scratch directory, where logged() looks for it.
        com.device_specs[0] = "exec:'" MODEM_SIM_PATH "' --log sim.log --dial " + dials;
        ASSERT_EQ(com_open(terminal_window.client), 1);
    }
    // The modem's log once it has the line, waiting a while for it.
    static bool logged(const std::string& line)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            // The file is opened anew in each round to see what was added since. If it doesn't
            // exist yet, no line is read and the wait goes on.
            std::ifstream in("sim.log");
            for (std::string l; std::getline(in, l);)
                if (l.find(" " + line) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    std::optional<test::ScratchDir> dir_;
};

const DialogLook kAutodialLook = {
    "-- ZEM Dialer --",
    {"Connect to:", ""},
    {{4103, "555-1234"}, {4104, ""}, {1, "Go"}, {2, "Cancel"}},
};

TEST_F(DialerDialogTest, DialFromTheMenuConnectsAndHangupEndsTheCall)
{
    set_text(settings.phone, "555-1234");
    settings.baud = 1200;
    open_modem("10@3000");
    // Both start with values that the checks below reject, so the test fails if the timer never
    // fires.
    std::string status_while_dialling;
    bool go_enabled_while_dialling = true;
    choose(kDial, [&](const ShownDialog& d) {
        expect_look(d, kAutodialLook);
        expect_tidy(d);
        d.type(4103, "(555) 987-6543");
        // The timer is started before Go is clicked, so that it fires during the dial. It takes a
        // copy of d because this function may have returned by then, and having the window as its
        // context drops it if the window goes first.
        QTimer::singleShot(1500, d.window, [&, d] {
            status_while_dialling = d.text(4104);
            go_enabled_while_dialling = d.widget(DID_OK)->isEnabled();
        });
        d.click(DID_OK);
    });
    EXPECT_EQ(status_while_dialling, "Dialing...");
    EXPECT_FALSE(go_enabled_while_dialling);
    EXPECT_TRUE(dialer.line_connected);
    EXPECT_EQ(settings.baud, 2400);
    EXPECT_EQ(std::string(settings.phone), "(555) 987-6543");
    // The modem gets just the digits of "(555) 987-6543", while the setting above keeps the number
    // as typed.
    EXPECT_TRUE(logged("command ATDT5559876543"));
    // 0 is the hardware hangup, as the setup dialog shows it; the simulator logs it as the line
    // closing.
    settings.hangup = 0;
    frame_->menu_action(kHangup)->trigger();
    QueuedMessage m;
    // Handles the messages still queued after the menu action, until none is left, before the
    // result is checked.
    while (ws_peek_msg(m, kNoWindow, true))
        ws_dispatch_msg(m);
    EXPECT_TRUE(logged("line closed"));
    EXPECT_FALSE(dialer.line_connected);
    // Hanging up ends the call but keeps the port open.
    EXPECT_EQ(com.open_port, 1);
}

// Escape, the space bar, a click on the dialog or Cancel while the modem
// dials: the dialog closes at once without a connection, and the modem is
// told to stop.
TEST_F(DialerDialogTest, UserStopsTheDial)
{
    struct Case {
        const char* what;
        void (*act)(const ShownDialog& d);
    };
    const Case cases[] = {
        {"escape", [](const ShownDialog& d) { QTest::keyClick(d.window, Qt::Key_Escape); }},
        {"space", [](const ShownDialog& d) { QTest::keyClick(d.window, Qt::Key_Space); }},
        {"click", [](const ShownDialog& d) { QTest::mouseClick(d.window, Qt::LeftButton, {}, QPoint(3, 3)); }},
        {"cancel", [](const ShownDialog& d) { d.click(DID_CANCEL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_text(settings.phone, "5551234");
        open_modem("7@8000");
        const std::uint32_t start = clock_ms();
        choose(kDial, [&c](const ShownDialog& d) {
            QTimer::singleShot(1500, d.window, [&c, d] { c.act(d); });
            d.click(DID_OK);
        });
        // The user acts after 1500 ms, which leaves the dialog less than 3500 ms to close. The
        // unsigned difference stays right even if the clock wraps around.
        EXPECT_LT(clock_ms() - start, 5000u);
        EXPECT_EQ(autodial.dialog_result, 0);
        EXPECT_FALSE(dialer.line_connected);
        EXPECT_TRUE(logged("dial aborted"));
        com_close();
        // Otherwise the "dial aborted" of this case would satisfy the check in the next one. The
        // line is closed first, so that the simulator is done with the log.
        std::filesystem::remove("sim.log");
    }
}

}  // namespace
}  // namespace zem::qt_test
