// The Setup menu's dialogs driven as a user drives them: the headless
// responder sees the controls the dialog filled, clicks, types and presses Ok,
// Reset or Cancel.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "dialer/dialer_flags.h"
#include "emulator/history.h"
#include "emulator/terminal_state.h"
#include "shell/menu_commands.h"
#include "shell/ws_backend.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// Fixture for the dialogs: it creates the terminal window, leads COM1 to an in-memory line and
// runs menu commands with a scripted user. The settings a dialog changes are globals, so tests
// check them both inside the script, while the dialog is up, and after use returns.
class SetupDialogTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        // Lets the Comm tests open a port without a device and look at mem_line to see what
        // reached the line.
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
    }

    // Runs the menu command; `act` is the user, once the dialog shows.
    void use(int command, const std::function<void(HeadlessDialog&)>& act)
    {
        // The responder has to be in place before the command is sent, because the dialog runs
        // inside that call. The script ends the dialog itself, and when use returns the outcome
        // can be checked. Scripts may therefore capture the test's locals by reference.
        headless_ws.dialog_responder = [act](HeadlessDialog& d) { act(d); };
        ws_send_msg(client_, WM_COMMAND, MParam(command), CMDSRC_MENU);
    }
    // The id has to belong to a control of this dialog, since the pointer is used without a check.
    static bool checked(const HeadlessDialog& d, int id) { return headless_control(d.window, id)->checked; }
    // The ids come in the order the dialog holds its controls, which is not ascending: 3129 stands
    // before 3113. Expected lists have to follow that order.
    static std::vector<int> checked_ids(const HeadlessDialog& d)
    {
        std::vector<int> ids;
        for (const HeadlessControl& c : d.controls)
            if (c.checked)
                ids.push_back(c.id);
        return ids;
    }

    Hwnd client_ = kNoWindow;
};

// --- Terminal ---------------------------------------------------------------

TEST_F(SetupDialogTest, TerminalShowsTheSettingsAndModes)
{
    settings.terminal = 77;  // not a type: shown, and taken, as VT200
    term.keypad_app = true;
    settings.enter = 0x0A;
    settings.backsp = 0x08;
    settings.charset = kCharsetIbm;
    settings.wrap = true;
    settings.echo = true;
    settings.bell = false;
    // Filled by the script and compared after the dialog has closed, as the lists in the other
    // tests are.
    std::vector<int> shown;
    use(IDM_TERMINAL, [&](HeadlessDialog& d) {
        EXPECT_EQ(d.template_id, kTerminalSetupDialog);
        EXPECT_EQ(d.title, "--- ZEM Terminal Configuration ---");
        shown = checked_ids(d);
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_EQ(shown, (std::vector<int>{3102, 3106, 3110, 3129, 3113, 3116, 3118, 3122, 3123, 3127}));
    // The dialog was cancelled, yet the unknown type 77 is gone: opening the dialog is enough to
    // replace it.
    EXPECT_EQ(settings.terminal, kVt220);
}

TEST_F(SetupDialogTest, TerminalChoicesTakeEffectOnlyOnOk)
{
    // Cancel goes first, since it must leave the defaults in place for the Ok round, which makes
    // the same clicks.
    for (int button : {DID_CANCEL, DID_OK}) {
        use(IDM_TERMINAL, [button](HeadlessDialog& d) {
            // Check boxes toggle, so a click on one that starts checked turns it off. That is why
            // wrap and bell are expected off after Ok while echo is on.
            for (int id : {3104, 3106, 3109, 3130, 3113, 3116, 3122, 3123, 3126, 3127, 3132})
                headless_click(d.window, id);
            // A choice is only pending until Ok.
            EXPECT_EQ(settings.terminal, kVt220);
            headless_click(d.window, button);
        });
        const bool ok = button == DID_OK;
        SCOPED_TRACE(ok ? "Ok" : "Cancel");
        EXPECT_EQ(settings.terminal, ok ? kVt52 : kVt220);
        EXPECT_EQ(term.keypad_app, ok);
        EXPECT_EQ(term.cursor_keys_app, ok);
        EXPECT_EQ(settings.enter, ok ? 0x0A : 0x0D);
        EXPECT_EQ(settings.backsp, ok ? 0x08 : 0x7F);
        EXPECT_EQ(settings.charset, ok ? kCharsetIbm : kCharsetDec);
        EXPECT_EQ(settings.editkeys, ok ? kEditKeysByPosition : kEditKeysByName);
        EXPECT_EQ(settings.wrap, !ok) << "Auto Wrap starts checked";
        EXPECT_EQ(settings.bell, !ok);
        EXPECT_EQ(settings.echo, ok);
        EXPECT_EQ(settings.log_timestamps, ok);
    }
}

// The history's length shows as a number; Ok takes a number of lines,
// and anything else leaves it.
TEST_F(SetupDialogTest, TerminalSetsTheScrollbackLines)
{
    const std::pair<const char*, int> cases[] = {{"500", 500}, {"0", 0}, {"many", 10000}, {"-5", 10000}};
    for (const auto& [typed, lines] : cases) {
        // Put back for each row, so a refused text shows as 10000 and not as the number from the
        // row before.
        settings.scrollback = kScrollbackDefault;
        std::string shown;
        use(IDM_TERMINAL, [&](HeadlessDialog& d) {
            shown = ws_backend::item_text(d.window, 3131);
            headless_type(d.window, 3131, typed);
            headless_click(d.window, DID_OK);
        });
        EXPECT_EQ(shown, "10000") << typed;
        EXPECT_EQ(settings.scrollback, lines) << typed;
    }
    // Fewer lines than are kept drop the oldest at once.
    settings.scrollback = kScrollbackDefault;
    // The first kRows - 1 line feeds take the cursor from the top row to the bottom one. The
    // remaining 5 each scroll a line into the history, hence the count of 5 below.
    feed(std::string(kRows + 4, '\n'));
    ASSERT_EQ(history.count, 5);
    use(IDM_TERMINAL, [](HeadlessDialog& d) {
        headless_type(d.window, 3131, "2");
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(history.count, 2);
}

TEST_F(SetupDialogTest, TerminalOkTurnsSmoothScrollOffAndDisablesItself)
{
    settings.scroll = true;
    use(IDM_TERMINAL, [](HeadlessDialog& d) {
        headless_click(d.window, DID_OK);
        headless_click(d.window, DID_OK);  // a second press finds the button disabled
    });
    EXPECT_FALSE(settings.scroll);
}

TEST_F(SetupDialogTest, TerminalScreenChoiceInvertsTheWindowOnOk)
{
    use(IDM_TERMINAL, [](HeadlessDialog& d) {
        // Only a choice until Ok: after Cancel neither the setting nor the colours have moved.
        headless_click(d.window, 3119);
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_FALSE(settings.screen);
    EXPECT_EQ(term.back_colour, 0);
    use(IDM_TERMINAL, [](HeadlessDialog& d) {
        headless_click(d.window, 3119);
        headless_click(d.window, DID_OK);
    });
    EXPECT_TRUE(settings.screen);
    // The default is white text, 15, on black, 0; an inverse screen exchanges the two.
    EXPECT_EQ(term.back_colour, 15);  // white, the bright one, behind the text
    EXPECT_EQ(term.text_colour, 0);
    // The window's own fill has to follow too, not just the cells. The at() throws if no frame
    // exists.
    EXPECT_EQ(headless_ws.frames.at(0).fill_colour, CLR_WHITE);
}

// The printer: a command that notes each time it is started.
class PrinterModesTest : public SetupDialogTest {
protected:
    void SetUp() override
    {
        SetupDialogTest::SetUp();
        // The leading bar makes the rest a shell command. Each start appends one line to the log,
        // and cat then takes whatever is printed until the printer is closed.
        printer.map.prn = "|echo opened >>" + path("opens.log") + "; cat >/dev/null";
    }
    int opens()
    {
        // The command runs in a child process, so the log is complete only after the child has
        // ended. The printer has to be closed before this call, or cat would keep waiting for
        // input.
        EXPECT_TRUE(wait_for_children());
        std::ifstream log(path("opens.log"));
        return int(std::count(std::istreambuf_iterator<char>(log), {}, '\n'));
    }
};

// Each row gives the modes before, the boxes as they stand on Ok and the modes after. The count of
// starts shows whether the device was reopened: moving from one mode to the other has to keep the
// running command, so it stays at 1.
TEST_F(PrinterModesTest, AtMostOneModeAndTheDeviceOpenWhileOneIs)
{
    const struct {
        bool auto_print, controller;  // before
        bool ap, pc;                  // the boxes on Ok
        bool auto_print_after, controller_after;
        int opens;  // in all, the one made before included
    } cases[] = {
        {false, false, true, true, false, true, 1},   // both new: controller wins
        {false, false, true, false, true, false, 1},
        {false, false, false, true, false, true, 1},
        {true, false, false, true, false, true, 1},   // swapped without closing
        {false, true, true, false, true, false, 1},   // and back
        {true, false, false, false, false, false, 1},
        {false, true, false, false, false, false, 1},
        {true, false, true, true, true, false, 1},    // auto print stays: nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.auto_print << c.controller << " -> " << c.ap << c.pc);
        // The log is appended to, so without this the starts of earlier rows would be counted
        // again.
        std::filesystem::remove(path("opens.log"));
        // A mode that is on implies an open device, so the row opens it before setting the flag.
        // This start is included in the expected count.
        if (c.auto_print || c.controller) {
            ASSERT_EQ(printer_open(), 1);
            term.auto_print = c.auto_print;
            term.printer_controller = c.controller;
        }
        use(IDM_TERMINAL, [&](HeadlessDialog& d) {
            EXPECT_EQ(checked(d, 3124), c.auto_print);
            EXPECT_EQ(checked(d, 3125), c.controller);
            // A click toggles, so a box is clicked only when the wanted state differs from the one
            // shown.
            if (c.ap != c.auto_print)
                headless_click(d.window, 3124);
            if (c.pc != c.controller)
                headless_click(d.window, 3125);
            headless_click(d.window, DID_OK);
        });
        EXPECT_EQ(term.auto_print, c.auto_print_after);
        EXPECT_EQ(term.printer_controller, c.controller_after);
        // The device is open exactly while a mode is on, whichever of the two it is.
        EXPECT_EQ(printer.printer_handle != -1, c.auto_print_after || c.controller_after);
        // Ends the command's input, so that cat finishes and opens() can wait for it.
        printer_close();
        term.auto_print = term.printer_controller = false;
        // The || terms bind before the ?:, so 0 starts are expected only where the printer was
        // open neither before nor after.
        EXPECT_EQ(opens(), c.auto_print_after || c.controller_after || c.auto_print || c.controller ? c.opens : 0);
    }
}

TEST_F(PrinterModesTest, PrinterThatCannotOpenLeavesTheModeOff)
{
    // The folder does not exist, so the open that Ok triggers has to fail.
    printer.map.prn = path("no-such-dir/printer");
    use(IDM_TERMINAL, [](HeadlessDialog& d) {
        headless_click(d.window, 3124);
        headless_click(d.window, DID_OK);
    });
    // A new mode is given up when its device does not open. When a file read fails to reopen the
    // printer, by contrast, the mode stays on.
    EXPECT_FALSE(term.auto_print);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text,
              "Unable to Open Printer Port 'PRN'\n" + path("no-such-dir/printer") + ": No such file or directory");
}

TEST_F(PrinterModesTest, ResetActsAtOnceAndTheDialogStays)
{
    feed("\x1b[?1h\x1b=\x1b[4h\x1b(0\x1b[4m");  // cursor and keypad application, insert, graphics, underline
    settings.terminal = kVt100;
    settings.enter = 0x0A;
    settings.backsp = 0x08;
    settings.wrap = false;
    settings.bell = false;
    settings.echo = true;
    settings.scroll = true;
    // Printing is under way, so Reset has to close the device as well as clear the mode.
    ASSERT_EQ(printer_open(), 1);
    term.auto_print = true;
    // The second round starts from what the first left behind. Reset cannot be taken back, so
    // Cancel has to end with the same state as Ok.
    for (int button : {DID_OK, DID_CANCEL}) {
        std::vector<int> shown;
        use(IDM_TERMINAL, [&](HeadlessDialog& d) {
            headless_click(d.window, 3119);  // inverse: a screen choice Reset leaves alone
            headless_click(d.window, kResetButton);
            // Works through the messages the click left in the queue, until none remain. The
            // checks below need the reset to have happened while the dialog is still up.
            while (pump_messages()) {
            }
            EXPECT_EQ(settings.terminal, kVt220);  // in force before Ok
            EXPECT_FALSE(headless_control(d.window, kResetButton)->enabled);
            // Reset disables its own button, so the focus has to move to a control that is still
            // enabled.
            EXPECT_EQ(d.focus, DID_CANCEL);
            shown = checked_ids(d);
            headless_click(d.window, button);
        });
        SCOPED_TRACE(button == DID_OK ? "Reset, Ok" : "Reset, Cancel");
        EXPECT_EQ(shown, (std::vector<int>{3102, 3107, 3110, 3129, 3112, 3115, 3119, 3121, 3123, 3126}));
        EXPECT_EQ(settings.terminal, kVt220);
        EXPECT_FALSE(term.keypad_app);
        EXPECT_FALSE(term.cursor_keys_app);
        EXPECT_EQ(settings.enter, 0x0D);
        EXPECT_EQ(settings.backsp, 0x7F);
        EXPECT_TRUE(settings.wrap);
        EXPECT_TRUE(settings.bell);
        EXPECT_FALSE(settings.echo);
        EXPECT_FALSE(settings.scroll);
        EXPECT_FALSE(term.insert_mode);
        EXPECT_FALSE(term.auto_print);
        // -1 marks a closed printer.
        EXPECT_EQ(printer.printer_handle, -1);
        // The graphics set chosen by the escape sequence is undone, which the q fed after the loop
        // confirms on the screen.
        EXPECT_EQ(term.g_sets[0], kAsciiSet);
        EXPECT_EQ(term.write_cell.ext & kUnderline, 0);
        EXPECT_TRUE(settings.screen);  // from the first Ok; Reset leaves the screen alone
    }
    feed("q");
    EXPECT_EQ(row_text(0)[0], 'q');  // ASCII again, not a line-drawing glyph
}

// --- Comm -------------------------------------------------------------------

TEST_F(SetupDialogTest, CommShowsTheLineSettingsAndTheOpenPort)
{
    // Line settings and the controls that must show them. The speeds 1234 and 250000 have no
    // button of their own, so control 3232 is checked and enabled for them; for the other speeds
    // it stays disabled. Control 3234 is checked exactly in the rows with reconnect on.
    const struct {
        std::int16_t bits, stop, parity, flow;
        std::uint32_t baud;
        std::vector<int> shown;
        bool other;  // "Other" can be chosen
        bool reconnect;
    } cases[] = {
        {7, 2, 4, 1, 9600, {3202, 3205, 3209, 3213, 3217, 3224, 3234}, false, true},
        {8, 0, 1, 0, 300, {3202, 3206, 3208, 3211, 3216, 3220}, false, false},
        {8, 0, 2, 2, 1234, {3202, 3206, 3208, 3212, 3218, 3232, 3234}, true, true},
        {8, 0, 3, 2, 19200, {3202, 3206, 3208, 3214, 3218, 3225, 3234}, false, true},
        {8, 0, 0, 2, 38400, {3202, 3206, 3208, 3214, 3218, 3226, 3234}, false, true},
        {8, 0, 0, 2, 921600, {3202, 3206, 3208, 3214, 3218, 3231, 3234}, false, true},
        {8, 0, 0, 2, 250000, {3202, 3206, 3208, 3214, 3218, 3232, 3234}, true, true},
    };
    for (const auto& c : cases) {
        settings.bits = c.bits;
        settings.stop = c.stop;
        settings.parity = c.parity;
        settings.flow = c.flow;
        settings.baud = c.baud;
        settings.reconnect = c.reconnect;
        settings.port = 3;  // shown as the open port, or COM1 without one
        std::vector<int> shown;
        bool other = false;
        use(IDM_COMM, [&](HeadlessDialog& d) {
            EXPECT_EQ(d.title, "--- ZEM Communications Configuration ---");
            shown = checked_ids(d);
            other = headless_control(d.window, 3232)->enabled;
            headless_click(d.window, DID_CANCEL);
        });
        EXPECT_EQ(shown, c.shown) << c.baud;
        EXPECT_EQ(other, c.other) << c.baud;
        EXPECT_EQ(settings.baud, c.baud);
        // No port is open, so the 3 set above has become 1, even though the dialog was cancelled.
        EXPECT_EQ(settings.port, 1);
    }
}

TEST_F(SetupDialogTest, CommClicksApplyAtOnceAndCancelPutsThemBack)
{
    // The port is open, so the clicks act on a live line whose speed mem_line records.
    ASSERT_EQ(com_open(client_), 1);
    use(IDM_COMM, [](HeadlessDialog& d) {
        for (int id : {3224, 3205, 3209, 3212, 3218})
            headless_click(d.window, id);
        // The clicks take effect once their messages are handled; without this the new speed might
        // not be in force yet for the checks below.
        while (pump_messages()) {
        }
        EXPECT_EQ(settings.baud, 9600);
        EXPECT_EQ(settings.bits, 7);
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_EQ(settings.baud, 2400);
    EXPECT_EQ(settings.bits, 8);
    EXPECT_EQ(settings.stop, 0);
    EXPECT_EQ(settings.parity, 0);
    EXPECT_EQ(settings.flow, 0);
    // The device itself is back at the old speed, not just the settings.
    EXPECT_EQ(mem_line.baud, 2400);
}

// A speed with no button of its own can be left and chosen again.
TEST_F(SetupDialogTest, CommKeepsAnOtherSpeedSelectable)
{
    settings.baud = 250000;
    ASSERT_EQ(com_open(client_), 1);
    use(IDM_COMM, [](HeadlessDialog& d) {
        headless_click(d.window, 3228);
        while (pump_messages()) {
        }
        EXPECT_EQ(settings.baud, 115200);
        // The dialog has to remember the 250000 it opened with, because settings.baud already
        // holds 115200 by now.
        headless_click(d.window, 3232);
        while (pump_messages()) {
        }
        EXPECT_EQ(settings.baud, 250000);
        // Ok follows with no pumping between, so the last choice must count even if its message is
        // still waiting.
        headless_click(d.window, 3229);
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(settings.baud, 230400);
    EXPECT_EQ(mem_line.baud, 230400);
}

TEST_F(SetupDialogTest, CommOkReconfiguresTheOpenLine)
{
    ASSERT_EQ(com_open(client_), 1);
    use(IDM_COMM, [](HeadlessDialog& d) {
        headless_click(d.window, 3224);
        headless_click(d.window, 3205);
        // Reconnect is on by default, so this click turns it off.
        headless_click(d.window, 3234);
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(mem_line.baud, 9600);
    EXPECT_EQ(mem_line.bits, 7);
    EXPECT_EQ(com.open_port, 1);
    EXPECT_FALSE(settings.reconnect);
}

TEST_F(SetupDialogTest, CommWithAPortThatCannotOpenRestoresTheLineSettings)
{
    ASSERT_EQ(com_open(client_), 1);
    // COM2 leads to a path that does not exist, so choosing it and pressing Ok has to fail.
    com.device_specs[1] = path("no-such-tty");
    use(IDM_COMM, [](HeadlessDialog& d) {
        for (int id : {3203, 3225, 3205, 3211, 3217})
            headless_click(d.window, id);
        headless_click(d.window, DID_OK);
    });
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text.substr(0, 26), "Unable to Open Port 'COM2'");
    EXPECT_EQ(com.open_port, 0);
    // After the failure the chosen port stays 2, while speed, bits, parity and flow go back to
    // their values from before the dialog. COM1 is not opened again, so no port is open.
    EXPECT_EQ(settings.port, 2);
    EXPECT_EQ(settings.baud, 2400);
    EXPECT_EQ(settings.bits, 8);
    EXPECT_EQ(settings.parity, 0);
    EXPECT_EQ(settings.flow, 0);
}

// The entry shows what the chosen port leads to; Ok takes every edit and
// opens the chosen port's new line, Cancel drops them.
TEST_F(SetupDialogTest, CommShowsAndEditsWhatEachPortLeadsTo)
{
    ASSERT_EQ(com_open(client_), 1);
    // First round: the edit is cancelled, so the spec is unchanged and the open port is not
    // touched.
    use(IDM_COMM, [](HeadlessDialog& d) {
        headless_type(d.window, 3240, "tcp:elsewhere");
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_EQ(com.device_specs[0], "mem:");
    EXPECT_EQ(com.open_port, 1);
    std::vector<std::string> shown;
    use(IDM_COMM, [&shown](HeadlessDialog& d) {
        // Chooses a port and notes what the entry shows then. The messages are handled first,
        // since the entry may change only when the click has been processed.
        auto click = [&](int id) {
            headless_click(d.window, id);
            while (pump_messages()) {
            }
            shown.push_back(headless_control(d.window, 3240)->text);
        };
        // The entry before any click; with the three clicks below that makes the four texts
        // expected.
        shown.push_back(headless_control(d.window, 3240)->text);
        click(3203);
        // Typed while COM2 is chosen. Going to COM1 and back has to show it again, so the dialog
        // keeps an edit for each port before anything is stored.
        headless_type(d.window, 3240, "tcp:host");
        click(3202);
        click(3203);
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"mem:", "/dev/ttyS1", "mem:", "tcp:host"}));
    // The spec is stored although it cannot be used. The user gets the parser's message and is
    // left with no open port.
    EXPECT_EQ(com.device_specs[1], "tcp:host");
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "No port number in 'tcp:host'");
    EXPECT_EQ(com.open_port, 0);
}

// --- Dialer -----------------------------------------------------------------

TEST_F(SetupDialogTest, DialerShowsItsFieldsAndAppliesThemOnOk)
{
    // Values other than the defaults, so the entries and buttons must reflect the settings and the
    // clicks below have something to change.
    set_text(settings.init, "ATZ");
    set_text(settings.dialprefix, "ATDT");
    settings.dialmethod = 1;
    settings.hangup = 0;
    std::vector<std::string> fields;
    std::vector<int> shown;
    use(IDM_DIALER, [&](HeadlessDialog& d) {
        EXPECT_EQ(d.title, "-- ZEM Dialer Setup --");
        for (int id : {3503, 3508, 3510, 3512, 3514})
            fields.push_back(headless_control(d.window, id)->text);
        shown = checked_ids(d);
        // 40 characters are more than any of the three fields holds; 31, 19 and 7 of them arrive.
        // For the suffix that is one less than the 8 a configuration file may give.
        headless_type(d.window, 3503, std::string(40, 'i'));
        headless_type(d.window, 3512, std::string(40, 'p'));
        headless_type(d.window, 3514, std::string(40, 's'));
        headless_type(d.window, 3508, "7");
        headless_type(d.window, 3510, "20");
        headless_click(d.window, 3505);
        headless_click(d.window, 3516);
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(fields, (std::vector<std::string>{"ATZ", "30", "40", "ATDT", ""}));
    EXPECT_EQ(shown, (std::vector<int>{3506, 3517}));
    EXPECT_STREQ(settings.init, std::string(31, 'i').c_str());
    EXPECT_STREQ(settings.dialprefix, std::string(19, 'p').c_str());
    EXPECT_STREQ(settings.dialsuffix, std::string(7, 's').c_str());
    EXPECT_EQ(settings.dialmax, 7);
    EXPECT_EQ(settings.dialwait, 20);
    EXPECT_EQ(settings.dialmethod, 0);
    EXPECT_EQ(settings.hangup, 1);
}

TEST_F(SetupDialogTest, DialerNumbersHaveTheirLeastAndNonNumbersChangeNothing)
{
    // Too small a number is raised to the least allowed: 0 tries become 1 and a wait of 5 becomes
    // 15. An empty text, "x9" and 99999 count as no number and leave the field alone. 40000 does
    // count, but it is capped at 32767, the largest value the setting can hold.
    const struct {
        const char* max;
        const char* wait;
        std::int16_t max_after, wait_after;
    } cases[] = {
        {"0", "5", 1, 15},
        {"", "x9", 30, 40},
        {"99999", "15", 30, 15},  // out of range: no number
        {"40000", "16", 32767, 16},
    };
    for (const auto& c : cases) {
        // Back to known values, so that an unchanged field shows as 30 or 40.
        settings.dialmax = 30;
        settings.dialwait = 40;
        use(IDM_DIALER, [&](HeadlessDialog& d) {
            HeadlessControl* max = headless_control(d.window, 3508);
            // Raised so that the five-digit texts are not cut while typing; the check on Ok is
            // what this test is after.
            max->limit = 8;  // what the user could type if the field let them
            headless_type(d.window, 3508, c.max);
            headless_type(d.window, 3510, c.wait);
            headless_click(d.window, DID_OK);
        });
        EXPECT_EQ(settings.dialmax, c.max_after) << c.max;
        EXPECT_EQ(settings.dialwait, c.wait_after) << c.wait;
    }
}

TEST_F(SetupDialogTest, DialerInitChangeAloneMakesTheModemInitialiseAgain)
{
    // The init string starts as ATZ. Changing only the prefix keeps the modem marked as
    // initialised, and so does typing the same ATZ again; a different init string clears the mark.
    const struct {
        int field;
        const char* text;
        bool initialised_after;
    } cases[] = {{3512, "ATDP", true}, {3503, "ATZ", true}, {3503, "AT&F", false}};
    set_text(settings.init, "ATZ");
    for (const auto& c : cases) {
        // Set again for each row, since Ok may have cleared it.
        dialer.modem_initialised = true;
        use(IDM_DIALER, [&](HeadlessDialog& d) {
            headless_type(d.window, c.field, c.text);
            headless_click(d.window, DID_OK);
        });
        EXPECT_EQ(dialer.modem_initialised, c.initialised_after) << c.text;
    }
}

TEST_F(SetupDialogTest, DialerCancelChangesNothing)
{
    use(IDM_DIALER, [](HeadlessDialog& d) {
        headless_type(d.window, 3503, "AT&F");
        headless_click(d.window, 3506);
        // No button is pressed here: Escape alone has to close the dialog, and it has to count as
        // Cancel. The key is posted, so it waits in the queue until the dialog handles its
        // messages.
        ws_post_msg(d.window, WM_CHAR, key_mp1({KC_VIRTUALKEY, 1, 0, 27, VK_ESC}), key_mp2({KC_VIRTUALKEY, 1, 0, 27, VK_ESC}));
    });
    EXPECT_STREQ(settings.init, "");
    EXPECT_EQ(settings.dialmethod, 0);
}

}  // namespace
}  // namespace zem::test
