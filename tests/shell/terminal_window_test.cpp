// The terminal window as the user meets it: the poll, key routing, help,
// closing, the menu commands and the status line, on the headless backend
// and a "mem:" line.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/line_reconnect.h"
#include "comm/session_log.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "dialer/dialer_flags.h"
#include "emulator/key_translation.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "shell/menu_commands.h"
#include "shell/status_line.h"
#include "shell/terminal_window.h"
#include "shell/about.h"
#include "shell/ws_headless.h"
#include "transfer/transfer_dialogs.h"
#include "support/local_time.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// The status line, one part after another.
std::string status_of(std::initializer_list<const char*> parts)
{
    // The empty test spots the first part, so the separator stands between parts and not before
    // the first: {"a", "b"} gives "a │ b".
    std::string text;
    for (const char* part : parts)
        text += (text.empty() ? "" : " \u2502 ") + std::string(part);
    return text;
}

// Drives the window through its messages and reads the outcome from shared state: mem_line for the
// bytes on the line, headless_ws for boxes, dialogs and the status text, term and row_trimmed()
// for the screen. The port starts closed, so a case that needs the line opens it itself, after any
// setting or device spec that the opening should use.
class TerminalWindowTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The clock is switched before the window is made, because creating the window starts the
        // poll timer, and the cases move that timer on by advancing simulated_now.
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
    }

    // A failing ASSERT here leaves just this helper; the calling case is marked failed but goes on
    // running.
    void open_line() { ASSERT_EQ(com_open(client_), 1); }
    // Queues the bytes as input on the line; they reach the screen when a later poll reads them.
    // The view of a plain literal ends at its first NUL.
    void host_sends(std::string_view bytes) { mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end()); }
    // Sends the timer message straight to the window, so one poll has run when this returns, with
    // no wait for the timer and no change of the clock by the helper.
    void tick() { ws_send_msg(client_, WM_TIMER, kPollTimer); }
    // Sent, not posted: when this returns the command has been handled, including a dialog it
    // opened and the responder that ended it.
    void command(int id) { ws_send_msg(client_, WM_COMMAND, MParam(id), CMDSRC_MENU); }
    // One key event with its repeat count inside, and a scan code of 0. A case that needs a scan
    // code has to build its own KeyEvent.
    void key(std::uint16_t flags, std::uint16_t ch, std::uint16_t vk = 0, std::uint8_t repeat = 1)
    {
        KeyEvent k{flags, repeat, 0, ch, vk};
        ws_send_msg(client_, WM_CHAR, key_mp1(k), key_mp2(k));
    }
    // Runs the message loop until the queue is empty or WM_QUIT comes;
    // whether it came.
    bool run_queue()
    {
        QueuedMessage m;
        // Messages posted while one is being dispatched are taken by the same loop. On WM_QUIT it
        // stops at once and leaves whatever is queued behind it.
        while (ws_peek_msg(m, kNoWindow, true)) {
            if (m.msg == WM_QUIT)
                return true;
            ws_dispatch_msg(m);
        }
        return false;
    }
    void answer_boxes(int answer)
    {
        // The answer is captured by value because the responder outlives this call; it serves
        // later boxes too, until another responder replaces it.
        headless_ws.box_responder = [answer](const ShownBox&) { return answer; };
    }
    // The status line after one poll, once the clock has moved on.
    const std::string& status_after(std::uint32_t ms)
    {
        // The result refers to the live text of the frame, which a later poll can change, so a
        // case that compares two moments must copy it first. With 0 the poll runs without time
        // passing.
        clock_state.simulated_now += ms;
        tick();
        return headless_ws.frames.at(0).status_text;
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(TerminalWindowTest, CreationClearsTheScreenAndStartsThePoll)
{
    EXPECT_EQ(term.tab_stops[8], 1);
    EXPECT_EQ(term.tab_stops[7], 0);
    EXPECT_EQ(row_trimmed(0), "");
    open_line();
    host_sends("Hi");
    // One poll period passes and the queue is run, instead of calling tick(), so that the text
    // appears only if creation really started the timer.
    clock_state.simulated_now += kPollMs;
    EXPECT_FALSE(run_queue());
    EXPECT_EQ(row_trimmed(0), "Hi");
}

TEST_F(TerminalWindowTest, PollReadsOnlyWithAPortAndNoHold)
{
    tick();  // no port: nothing, not even a box
    EXPECT_TRUE(headless_ws.boxes.empty());
    open_line();
    host_sends("abc");
    // Under hold the bytes must stay on the line, not be read and dropped: they show once the hold
    // is lifted, and by then the line's queue is empty.
    keyboard.screen_hold = true;
    tick();
    EXPECT_EQ(row_trimmed(0), "");
    keyboard.screen_hold = false;
    tick();
    EXPECT_EQ(row_trimmed(0), "abc");
    EXPECT_TRUE(mem_line.to_terminal.empty());
}

// A far end at the other end of a slow line: every call on it takes a
// millisecond.
class SlowLine final : public MemPeer {
public:
    // The simulated clock stands still by itself, so without this step the poll's time limit would
    // never be reached.
    void catch_up() override { clock_state.simulated_now += 1; }
    void heard(const std::uint8_t*, int) override {}
    void break_changed(bool) override {}
    void dtr_changed(bool) override {}
    void closed() override {}
};

TEST_F(TerminalWindowTest, PollTakesWhatWaitsUntilItsTimeIsUp)
{
    open_line();
    std::string lines;
    for (int i = 1; i <= 2000; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    host_sends(lines);
    // With no peer attached no time passes during the poll, so a single tick takes the whole text.
    tick();
    EXPECT_TRUE(mem_line.to_terminal.empty());
    EXPECT_EQ(row_trimmed(kRows - 2), "line 2000");

    SlowLine slow;
    mem_line.peer = &slow;
    host_sends(lines);
    const std::uint32_t start = clock_ms();
    tick();
    const std::size_t left = unread_input().size();
    // The limit is twice the budget because a poll may overrun a little: time can pass in the
    // calls made after its last look at the clock.
    EXPECT_LT(clock_ms() - start, 2 * kPollBudgetMs);
    EXPECT_GT(left, 0u);
    // However slow the line, the poll must have taken at least one full receive buffer, or a
    // backlog could grow without end.
    EXPECT_LE(left, lines.size() - kRxBufferSize);
    // Further polls take the rest in order. The bound of 10000 simulated milliseconds ends the
    // loop if polling stops making progress, since the slow line moves the clock as it is called.
    while (!unread_input().empty() && clock_ms() - start < 10000)
        tick();
    // mem_line outlives this case while slow is a local, so the pointer has to be cleared before
    // slow is destroyed.
    mem_line.peer = nullptr;
    EXPECT_EQ(row_trimmed(kRows - 2), "line 2000");
}

TEST_F(TerminalWindowTest, FailingReadEndsThePollAfterItsBox)
{
    open_line();
    host_sends("abc");
    // The fault stays set for the whole tick, so a poll that tried again after the error would
    // show more than one box. The bytes are not lost: they appear once reads succeed.
    mem_line.faults.read = EINVAL;
    tick();
    EXPECT_EQ(headless_ws.boxes.size(), 1u);
    mem_line.faults.read = 0;
    tick();
    EXPECT_EQ(row_trimmed(0), "abc");
}

TEST_F(TerminalWindowTest, KeyRoutingControlRuleRepeatAndRelease)
{
    open_line();
    // With Ctrl, a character from the control range sends its low five bits: 'A' (0x41) and 'a'
    // (0x61) both give 0x01, and '_' (0x5F) gives 0x1F, here twice for its repeat count. '1' lies
    // outside that range and goes out as itself.
    const struct {
        std::uint16_t flags;
        std::uint16_t ch;
        std::uint8_t repeat;
        // A std::string and not a char pointer, so that the single NUL byte expected for Ctrl-@
        // counts as one byte and not as an empty text.
        std::string sent;
    } cases[] = {
        {KC_CHAR | KC_CTRL, 'A', 1, "\x01"},
        {KC_CHAR | KC_CTRL, 'a', 1, "\x01"},
        {KC_CHAR | KC_CTRL, '@', 1, std::string(1, '\0')},
        {KC_CHAR | KC_CTRL, '[', 1, "\x1b"},
        {KC_CHAR | KC_CTRL, '_', 2, "\x1f\x1f"},
        {KC_CHAR | KC_CTRL, '1', 1, "1"},  // not a control character: translated
        {KC_CHAR, 'x', 3, "xxx"},
        {KC_CHAR | KC_KEYUP, 'x', 1, ""},
        {KC_SCANCODE, 0, 1, ""},  // neither a character nor a virtual key
    };
    for (const auto& c : cases) {
        mem_line.from_terminal.clear();
        key(c.flags, c.ch, 0, c.repeat);
        EXPECT_EQ(mem_line.from_terminal, c.sent) << "char " << c.ch;
    }
}

TEST_F(TerminalWindowTest, RepeatedVirtualKeySendsItsSequenceEachTime)
{
    open_line();
    // The character is 0, so the sequence can come from the virtual key alone; the repeat count of
    // 3 must repeat the whole three-byte sequence.
    key(KC_VIRTUALKEY, 0, VK_UP, 3);
    EXPECT_EQ(mem_line.from_terminal, "\x1b[A\x1b[A\x1b[A");
}

TEST_F(TerminalWindowTest, LocalEchoShowsWhatTheKeyboardSendsOnlyWithEchoOn)
{
    open_line();
    command(IDM_LOG_FILE);
    // Traced on the screen with echo on: "hii" leaves the cursor in column 3, the left arrow moves
    // it to 2, X overwrites the last i to give "hiX", CR returns to column 0 and "ok" makes it
    // "okX". The pasted CR LF then moves to row 1, where É lands.
    const std::string sent = "hii\x1b[DX\rok\r\n\xc9";
    // Echo off has to come first: the screen is not cleared between the passes, and the first one
    // expects both rows empty.
    for (bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "echo on" : "echo off");
        settings.echo = echo;
        mem_line.from_terminal.clear();
        key(KC_CHAR, 'h');
        key(KC_CHAR, 'i', 0, 2);
        key(KC_VIRTUALKEY, 0, VK_LEFT);
        key(KC_CHAR, 'X');
        key(KC_CHAR | KC_VIRTUALKEY, '\r', VK_NEWLINE);
        headless_ws.clipboard = "ok\r\n";
        command(IDM_PASTE);
        key(KC_CHAR, 0xC9);  // É, in DEC Multinational
        EXPECT_EQ(mem_line.from_terminal, sent);
        EXPECT_EQ(row_trimmed(0), echo ? "okX" : "");
        // The key went out as 0xC9, its DEC Multinational code, while the screen cell holds 0x90,
        // which is É in code page 437.
        EXPECT_EQ(row_trimmed(1), echo ? "\x90" : "");  // É on the screen
        EXPECT_EQ(term.cursor_row, echo ? 1 : 0);
    }
    // The log takes the echo as it takes what the host sends.
    command(IDM_LOG_FILE);
    // The file is read after the second log command has turned the log off. It holds the text once
    // although it was typed in two passes, which shows that the pass without echo logged nothing.
    std::ifstream log("ZEM.LOG", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), sent);
}

TEST_F(TerminalWindowTest, HoldOnlyBeepsForKeysCommandsAndHelp)
{
    open_line();
    keyboard.screen_hold = true;
    key(KC_CHAR, 'x');
    ws_send_msg(client_, WM_HELP);
    command(IDM_ABOUT);
    EXPECT_EQ(mem_line.from_terminal, "");
    EXPECT_TRUE(headless_ws.dialogs_opened.empty());
    // One beep for the key, one for help and one for the command: under hold they are refused, not
    // kept for later.
    EXPECT_EQ(headless_ws.beeps, (std::vector<Alarm>{Alarm::note, Alarm::note, Alarm::note}));
}

// Scroll Lock as a keyboard sends it, pressed and released: the press holds
// the screen, the next press lets it go on, releases change nothing.
TEST_F(TerminalWindowTest, ScrollLockHoldsTheScreenUntilItIsPressedAgain)
{
    open_line();
    const auto scroll_lock = [this](std::uint16_t up) {
        // Built by hand because key() passes no scan code. The flags are combined as int, and the
        // cast is needed since braces do not allow narrowing to 16 bits.
        const KeyEvent k{std::uint16_t(KC_VIRTUALKEY | KC_SCANCODE | up), 1, kScanScrollLock, 0, VK_SCRLLOCK};
        ws_send_msg(client_, WM_CHAR, key_mp1(k), key_mp2(k));
    };
    const auto status = [] { return headless_ws.frames.at(0).status_text; };
    scroll_lock(0);
    scroll_lock(KC_KEYUP);
    // No poll has run since the key press, so the key itself must refresh the status line. The
    // release that followed must not have lifted the hold.
    EXPECT_NE(status().find("\u2502 Hold"), std::string::npos) << status();
    host_sends("abc");
    clock_state.simulated_now += kPollMs;
    run_queue();
    EXPECT_EQ(row_trimmed(0), "");
    key(KC_CHAR, 'x');
    EXPECT_EQ(headless_ws.beeps, std::vector<Alarm>{Alarm::note});
    EXPECT_TRUE(keyboard.screen_hold);

    scroll_lock(0);
    EXPECT_EQ(status().find("Hold"), std::string::npos) << status();
    scroll_lock(KC_KEYUP);
    clock_state.simulated_now += kPollMs;
    run_queue();
    EXPECT_EQ(row_trimmed(0), "abc");
    EXPECT_EQ(mem_line.from_terminal, "");
    // Still the one beep from 'x': the Scroll Lock press that ends the hold is itself accepted
    // while the screen is held.
    EXPECT_EQ(headless_ws.beeps.size(), 1u);
}

TEST_F(TerminalWindowTest, ClipboardKeysCopyAndPasteInsteadOfTypingToTheHost)
{
    open_line();
    host_sends("on screen");
    tick();
    key(KC_CHAR | KC_CTRL | KC_SHIFT, 'C');
    run_queue();
    ASSERT_TRUE(headless_ws.clipboard.has_value());
    // "on screen" has nine characters; the tenth compared is the blank cell after it, so the copy
    // keeps the blanks that follow the text in its row.
    EXPECT_EQ(headless_ws.clipboard->substr(0, 10), "on screen ");
    EXPECT_EQ(mem_line.from_terminal, "");  // no ^C

    // In the host's character set: DEC on an 8-bit VT220 line has é, not €.
    headless_ws.clipboard = "\u00e9\u20ac\u20acx";
    // é goes out as 0xE9, the two euro signs have no code in this set and are left out, and x
    // follows. The two losses give one beep and one notice that counts them.
    key(KC_CHAR | KC_CTRL | KC_SHIFT, 'v');
    run_queue();
    EXPECT_EQ(mem_line.from_terminal, "\xe9x");
    EXPECT_EQ(headless_ws.beeps, std::vector<Alarm>{Alarm::error});
    EXPECT_NE(status_after(0).find("\u2502 Paste left out 2 characters the host's character set lacks"),
              std::string::npos)
        << status_after(0);
    EXPECT_EQ(status_after(kNoticeMs).find("Paste"), std::string::npos);

    // The same clipboard text again, now by Shift+Insert: in the IBM set é is 0x82, and the euro
    // signs are missing there too.
    settings.charset = kCharsetIbm;
    mem_line.from_terminal.clear();
    key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_INSERT);
    run_queue();
    EXPECT_EQ(mem_line.from_terminal, "\x82x");
}

TEST_F(TerminalWindowTest, HelpIsF1WithTheShiftAndCtrlOfTheMoment)
{
    open_line();
    ws_send_msg(client_, WM_HELP);
    EXPECT_EQ(mem_line.from_terminal, "\x1bOP");
    mem_line.from_terminal.clear();
    // WM_HELP is sent without key data, so the window has to ask for the state of Shift itself.
    // Plain F1 sends ESC O P; with Shift it sends ESC [ 23 ~, the VT220's code for F11.
    headless_ws.shift_down = true;
    ws_send_msg(client_, WM_HELP);
    EXPECT_EQ(mem_line.from_terminal, "\x1b[23~");
}

TEST_F(TerminalWindowTest, EraseBackgroundFillsWithTheBackgroundColour)
{
    // The colours are PC text colours, in which 8 is the bright bit: 6 | 8 is 14, yellow, and 7 |
    // 8 is 15, white. They are numbered differently from the CLR_ values, so the fill has to be
    // translated.
    const struct {
        int back_colour;
        int fill;
    } cases[] = {{0, CLR_BLACK}, {6 | 8, CLR_YELLOW}, {7 | 8, CLR_WHITE}, {1, CLR_DARKBLUE}, {5, CLR_DARKPINK}};
    for (const auto& c : cases) {
        term.back_colour = std::int16_t(c.back_colour);
        ws_send_msg(client_, WM_ERASEBACKGROUND);
        EXPECT_EQ(headless_ws.frames.at(0).fill_colour, c.fill) << c.back_colour;
    }
}

TEST_F(TerminalWindowTest, CloseAsksOnlyWithPortNumberAndCarrier)
{
    // The question comes when port, number and carrier are there together; each of the last three
    // rows lacks one of them. Without the question the window quits and leaves the port as it was,
    // and a Yes closes it. That is why port_open_after is true in rows three and four.
    const struct {
        bool port;
        const char* phone;
        bool carrier;
        int answer;
        bool asked;
        bool quits;
        bool port_open_after;
    } cases[] = {
        {true, "5551234", true, MBID_NO, true, false, true},
        {true, "5551234", true, MBID_YES, true, true, false},
        {true, "", true, MBID_YES, false, true, true},
        {true, "5551234", false, MBID_YES, false, true, true},
        {false, "5551234", true, MBID_YES, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phone << " carrier " << c.carrier << " answer " << c.answer);
        // Port state carries over from row to row: the Yes of the second row closes the port, so
        // the third has to open it again, while the others that need it find it open.
        if (c.port && com.open_port == 0)
            open_line();
        if (!c.port)
            com_close();
        set_text(settings.phone, c.phone);
        mem_line.carrier = c.carrier;
        headless_ws.boxes.clear();
        answer_boxes(c.answer);
        // Posted rather than sent, so that the close and the WM_QUIT that may follow both pass
        // through run_queue(), whose result tells whether the program would end.
        ws_post_msg(client_, WM_CLOSE);
        EXPECT_EQ(run_queue(), c.quits);
        EXPECT_EQ(headless_ws.boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(headless_ws.boxes[0].text, "OK to Break Connection?");
            EXPECT_EQ(headless_ws.boxes[0].style, MB_YESNO | MB_ICONQUESTION);
            EXPECT_EQ(headless_ws.boxes[0].owner, client_);
        }
        EXPECT_EQ(com.open_port != 0, c.port_open_after);
        ws_start_timer(client_, kPollTimer, kPollMs);  // a window that closed stopped it
    }
}

TEST_F(TerminalWindowTest, CloseWithSoftwareHangupSendsTheModemEscapeFirst)
{
    open_line();
    set_text(settings.phone, "5551234");
    answer_boxes(MBID_YES);
    // Nothing on this line answers by itself, so the reply is queued before the close that will
    // look for it.
    mem_line.to_terminal.push_back('O');  // the modem's reply to the escape
    ws_post_msg(client_, WM_CLOSE);
    EXPECT_TRUE(run_queue());
    EXPECT_EQ(mem_line.from_terminal, "+++ATH\r");
    EXPECT_EQ(com.open_port, 0);
}

TEST_F(TerminalWindowTest, ExitAnsweredNoKeepsTheWindowAndPolling)
{
    open_line();
    set_text(settings.phone, "5551234");
    answer_boxes(MBID_NO);
    command(IDM_EXIT);
    EXPECT_FALSE(run_queue());
    host_sends("still here");
    // Closing stops the poll timer, so after a No it must still be running, or be running again;
    // the text can show only through a timer poll.
    clock_state.simulated_now += kPollMs;
    EXPECT_FALSE(run_queue());
    EXPECT_EQ(row_trimmed(0), "still here");
}

// Host input goes on behind a command's dialog; inside a reader of the line
// (a transfer, a dial, a script) it waits, in order, until the reader ends.
TEST_F(TerminalWindowTest, HostInputShowsBehindADialogAndWaitsForAReader)
{
    open_line();
    // The trailing blank separates the two pieces of input. row_trimmed() drops it, which is why
    // the row reads "live" until "later" arrives.
    host_sends("live ");
    // Runs while the command's dialog is open, so pump_messages() here stands for the dialog's own
    // message loop. The click comes last because it lets the dialog, and with it command(), end.
    headless_ws.dialog_responder = [this](HeadlessDialog& about) {
        clock_state.simulated_now += kPollMs;
        while (pump_messages()) {
        }
        EXPECT_EQ(row_trimmed(0), "live");
        {
            // Its scope marks the time in which something else reads the line. Ten poll periods
            // pass without the new bytes being shown; after the closing brace one period is
            // enough.
            const LineReader reader;
            host_sends("later");
            clock_state.simulated_now += 10 * kPollMs;
            while (pump_messages()) {
            }
            EXPECT_EQ(row_trimmed(0), "live");
        }
        clock_state.simulated_now += kPollMs;
        while (pump_messages()) {
        }
        EXPECT_EQ(row_trimmed(0), "live later");
        headless_click(about.window, DID_OK);
    };
    command(IDM_ABOUT);
    EXPECT_EQ(headless_ws.dialogs_opened, std::vector<int>{10});
    EXPECT_EQ(row_trimmed(0), "live later");
}

// A host's ZMODEM request seen behind a box starts the receive once the box
// is gone, not on top of it; the text before the request shows at once.
TEST_F(TerminalWindowTest, AutostartSeenBehindABoxWaitsForTheTop)
{
    open_line();
    // The literal is split after \x18 because a hex escape takes in every hex digit that follows,
    // and B and the zeros would become part of it. The header is ZMODEM's ZRQINIT in hex form:
    // type 00, four zero data bytes and a CRC that is zero as well.
    host_sends("rz\r**\x18" "B00000000000000\r\n");
    std::vector<int> opened_under_about;
    headless_ws.dialog_responder = [&](HeadlessDialog& d) {
        // The responder serves both dialogs. The receive dialog is dismissed at once, since the
        // case asks when it opens and not what it transfers.
        if (d.template_id == kZmodemReceiveDialog) {
            ws_dismiss_dlg(d.window, 0);
            return;
        }
        clock_state.simulated_now += kPollMs;
        while (pump_messages()) {
        }
        // The list is copied while the About box is still up; comparing afterwards could not tell
        // a receive dialog opened on top of it from one opened later.
        opened_under_about = headless_ws.dialogs_opened;
        EXPECT_EQ(row_trimmed(0), "rz");
        headless_click(d.window, DID_OK);
    };
    command(IDM_ABOUT);
    EXPECT_EQ(opened_under_about, std::vector<int>{kAboutDialog});
    // The pending receive starts from the window's own loop, so another poll period has to pass
    // after the box has gone.
    clock_state.simulated_now += kPollMs;
    run_queue();
    EXPECT_EQ(headless_ws.dialogs_opened, (std::vector<int>{kAboutDialog, kZmodemReceiveDialog}));
}

TEST_F(TerminalWindowTest, AboutShowsItsTextsAndOkEndsIt)
{
    std::vector<std::string> texts;
    headless_ws.dialog_responder = [&](HeadlessDialog& about) {
        for (const HeadlessControl& c : about.controls)
            texts.push_back(c.text);
        // Enter is posted to the dialog instead of clicking its button, so the case also covers
        // the keyboard way to Ok.
        ws_post_msg(about.window, WM_CHAR, key_mp1({KC_VIRTUALKEY, 1, 0, 13, VK_NEWLINE}),
                    key_mp2({KC_VIRTUALKEY, 1, 0, 13, VK_NEWLINE}));
    };
    command(IDM_ABOUT);
    EXPECT_EQ(texts, (std::vector<std::string>{"D O V", "VT220 Terminal Emulator", "Version " ZEM_VERSION, "Ok"}));
    EXPECT_TRUE(headless_ws.dialogs.empty());
}

TEST_F(TerminalWindowTest, LogFileTwiceTurnsTheLogOnThenOff)
{
    const Hwnd frame = terminal_window.frame;
    command(IDM_LOG_FILE);
    EXPECT_TRUE(session_log.log_on);
    EXPECT_TRUE(ws_query_menu_check(frame, IDM_LOG_FILE));
    EXPECT_TRUE(std::filesystem::exists("ZEM.LOG"));
    command(IDM_LOG_FILE);
    EXPECT_FALSE(session_log.log_on);
    EXPECT_FALSE(ws_query_menu_check(frame, IDM_LOG_FILE));
}

TEST_F(TerminalWindowTest, LogThatCannotOpenLeavesNoCheckMark)
{
    // A folder of that name makes opening the log for writing fail, even for a user whom file
    // permissions would not stop.
    std::filesystem::create_directory("ZEM.LOG");
    answer_boxes(MBID_YES);
    command(IDM_LOG_FILE);
    EXPECT_FALSE(session_log.log_on);
    EXPECT_FALSE(ws_query_menu_check(terminal_window.frame, IDM_LOG_FILE));
}

TEST_F(TerminalWindowTest, HangupFollowsTheNumberAndTheMethod)
{
    open_line();
    // Set by hand, as no call was dialled: without a number the hang-up sends nothing, yet it must
    // still clear the flag.
    dialer.line_connected = true;
    command(IDM_HANGUP);  // no number: nothing to the modem
    EXPECT_EQ(mem_line.from_terminal, "");
    EXPECT_FALSE(dialer.line_connected);

    set_text(settings.phone, "5551234");
    settings.hangup = 0;
    // Dropping DTR by closing and reopening the port would also hang up, so the count of opens is
    // kept to show that the line stayed open.
    const int opens = mem_line.opens;
    command(IDM_HANGUP);
    EXPECT_EQ(mem_line.dtr_drops, 1);  // on the open line, not by closing it
    EXPECT_TRUE(mem_line.dtr);
    EXPECT_EQ(mem_line.opens, opens);
    EXPECT_EQ(com.open_port, 1);
    EXPECT_EQ(mem_line.from_terminal, "");

    // The other method sends the escape and the hang-up command as text. No modem reply is queued
    // this time, and the bytes go out all the same.
    settings.hangup = 1;
    command(IDM_HANGUP);
    EXPECT_EQ(mem_line.from_terminal, "+++ATH\r");
}

TEST_F(TerminalWindowTest, SendBreakHoldsTheLineInBreakForAQuarterSecond)
{
    enable_menu_commands(terminal_window.frame);
    EXPECT_TRUE(ws_query_menu_enabled(terminal_window.frame, IDM_SEND_BREAK));
    command(IDM_SEND_BREAK);  // no port: nothing
    EXPECT_EQ(clock_ms(), 0u);
    open_line();
    command(IDM_SEND_BREAK);
    EXPECT_EQ(mem_line.breaks, 1);
    EXPECT_FALSE(mem_line.break_on);
    // The clock stood at 0 before, so the 250 ms are the length of the break itself; the earlier
    // command without a port took no time.
    EXPECT_EQ(clock_ms(), 250u);
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// --- The status line ----------------------------------------------------------

TEST_F(TerminalWindowTest, ShowsThePortTheLineTheLampsTheTimeOnlineAndTheLog)
{
    EXPECT_EQ(status_after(0), status_of({"No port open", "2400 8N1", "DCD \u25CB  DSR \u25CB  CTS \u25CB", "Offline",
                                          "Log off", "Rx 0  Tx 0"}));

    // The settings are changed before the port is opened. The status line shows them as 7E2: 7
    // data bits, E for parity 2, and 2 stop bits.
    settings.baud = 115200;
    settings.bits = 7;
    settings.parity = 2;
    settings.stop = 2;
    mem_line.clear_to_send = false;
    ASSERT_EQ(com_open(client_), 1);
    EXPECT_EQ(status_after(0), status_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CB", "Online 0:00:00",
                                 "Log off", "Rx 0  Tx 0"}));
    // The lines are read about once a second, the clock shown as it goes.
    mem_line.clear_to_send = true;
    // The modem lines were read at the poll just after opening. 500 ms later the old CTS still
    // shows, and at 1000 ms they are read again and the lamp fills.
    EXPECT_EQ(status_after(500), status_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CB", "Online 0:00:00",
                                   "Log off", "Rx 0  Tx 0"}));
    EXPECT_EQ(status_after(500), status_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CF", "Online 0:00:01",
                                   "Log off", "Rx 0  Tx 0"}));
    // 3723000 ms are 1:02:03, and one second online had already passed, hence 1:02:04.
    EXPECT_EQ(status_after(3723000), status_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CF  CTS \u25CF",
                                       "Online 1:02:04", "Log off", "Rx 0  Tx 0"}));

    mem_line.carrier = false;
    mem_line.data_set_ready = false;
    command(IDM_LOG_FILE);
    EXPECT_EQ(status_after(1000), status_of({"COM1 mem:", "115200 7E2", "DCD \u25CB  DSR \u25CB  CTS \u25CF", "Offline",
                                    "Log on", "Rx 0  Tx 0"}));
    // A new call counts from its own start.
    mem_line.carrier = true;
    EXPECT_EQ(status_after(1000), status_of({"COM1 mem:", "115200 7E2", "DCD \u25CF  DSR \u25CB  CTS \u25CF", "Online 0:00:00",
                                    "Log on", "Rx 0  Tx 0"}));
    // A closed port shows empty lamps and Offline, while the speed and format come from the
    // settings and stay. The log does not depend on the port and stays on.
    com_close();
    EXPECT_EQ(status_after(0), status_of({"No port open", "115200 7E2", "DCD \u25CB  DSR \u25CB  CTS \u25CB", "Offline",
                                 "Log on", "Rx 0  Tx 0"}));
}

// Bytes each way since the port was opened, and the rate of the last whole
// second while they flow; a port opened anew counts from nothing.
TEST_F(TerminalWindowTest, CountsTheBytesEachWayAndTheirRateWhileTheyFlow)
{
    // The figures after each second, traced: "hello" and "ab" count in the first second, so its
    // rates are 5 and 2. The "!" is read by the poll that ends that second: the total is 6 at
    // once, but its rate of 1 B/s appears a second later. A direction in which nothing flowed
    // shows its total alone.
    open_line();
    host_sends("hello");
    com_put_string("ab");
    EXPECT_NE(status_after(0).find(" \u2502 Rx 5  Tx 2"), std::string::npos) << status_after(0);
    host_sends("!");
    EXPECT_NE(status_after(1000).find(" \u2502 Rx 6 (5 B/s)  Tx 2 (2 B/s)"), std::string::npos) << status_after(0);
    EXPECT_NE(status_after(1000).find(" \u2502 Rx 6 (1 B/s)  Tx 2"), std::string::npos) << status_after(0);
    EXPECT_NE(status_after(1000).find(" \u2502 Rx 6  Tx 2"), std::string::npos) << status_after(0);
    com_close();
    open_line();
    EXPECT_NE(status_after(0).find(" \u2502 Rx 0  Tx 0"), std::string::npos) << status_after(0);
}

// A line whose kind is tried again after a pause: 1 s, doubling up to 30 s,
// "Waiting for" it meanwhile and the time it came back after. The user's
// hang-up ends the wait.
TEST_F(TerminalWindowTest, TimedRetryWaitsLongerEachTimeAndHangupEndsTheWait)
{
    clock_state.wall_simulated = true;
    // The wall clock is set apart from simulated_now and stays at this time while the waits pass,
    // so the notice at the end can be compared with 12:34:56.
    clock_state.simulated_wall_ms = local_time_ms(2027, 1, 1, 12, 34, 56);
    mem_line.faults.open = ENOENT;
    reconnect_wait(1, "mem:", ReturnWay::timed_retry);
    std::vector<std::uint32_t> tries;
    std::uint32_t next = line_reconnect.retry_at;
    while (clock_ms() < 100000) {
        EXPECT_EQ(status_after(500).substr(0, 15), "Waiting for mem");
        // A changed retry_at means that a try was made and failed and the next one was set. Polls
        // come every 500 ms here, so the times recorded are multiples of that.
        if (line_reconnect.retry_at != next)
            tries.push_back(clock_ms());
        next = line_reconnect.retry_at;
    }
    // The pauses between the tries are 1, 2, 4, 8 and 16 s, then 30 s twice, where doubling would
    // have given 32.
    EXPECT_EQ(tries, (std::vector<std::uint32_t>{1000, 3000, 7000, 15000, 31000, 61000, 91000}));

    mem_line.faults.open = 0;
    // The last failed try was at 91000, so the next is due at 121000. The loop ended at 100000,
    // and 30 s more carry the clock past it.
    status_after(30000);
    EXPECT_EQ(com.open_port, 1);
    EXPECT_EQ(status_after(0), status_of({"COM1 mem:", "2400 8N1", "DCD \u25CF  DSR \u25CF  CTS \u25CF",
                                          "Online 0:00:00", "Log off", "Rx 0  Tx 0", "Back at 12:34:56"}));

    com_close();
    // A new wait starts again at 1 s, so the poll 1000 ms after the hang-up would have reopened
    // the port, which can open now, if the wait were still on.
    reconnect_wait(1, "mem:", ReturnWay::timed_retry);
    command(IDM_HANGUP);
    EXPECT_FALSE(line_reconnect.waiting);
    EXPECT_EQ(status_after(1000).substr(0, 12), "No port open");
    EXPECT_EQ(com.open_port, 0);
}

TEST_F(TerminalWindowTest, LineWithoutModemLinesShowsNoLampsAndCountsAsOnline)
{
    ASSERT_EQ(com_open(client_), 1);
    // ENOTTY is how a line without modem signals answers the query. The lamps show dashes and no
    // box appears; with no carrier to go by, the open port itself counts as online.
    mem_line.faults.modem_input = ENOTTY;
    EXPECT_EQ(status_after(0), status_of({"COM1 mem:", "2400 8N1", "DCD \u2013  DSR \u2013  CTS \u2013", "Online 0:00:00",
                                 "Log off", "Rx 0  Tx 0"}));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(TerminalWindowTest, StatuslineOffHidesItAndOnShowsItAgain)
{
    // A copy, not a reference, because the polls below change the text. No port is open, so no
    // running clock can make the later text differ from it.
    const std::string shown = status_after(0);
    EXPECT_FALSE(shown.empty());
    std::string off = "statusline=off\r\n";
    // fmemopen reads the string's own buffer, so the string has to live until the configuration
    // has been read.
    config_read(fmemopen(off.data(), off.size(), "r"));
    EXPECT_EQ(status_after(50), "");
    std::string on = "statusline=on\r\n";
    config_read(fmemopen(on.data(), on.size(), "r"));
    EXPECT_EQ(status_after(50), shown);
}

// A command's pseudo-terminal holds no break: the user is told so for a
// while instead of a break that never reaches the command. Its long spec is
// cut to keep the line short.
// File, Print Screen: the rows as shown go to the printer, opened for the
// printout and closed after; one that will not open says so.
TEST_F(TerminalWindowTest, PrintScreenPrintsTheRowsAndClosesThePrinter)
{
    open_line();
    // ESC ( 0 selects the DEC line-drawing set, in which q is a horizontal line. The screen keeps
    // it as 0xC4, the code page 437 line, and that byte is what gets printed.
    host_sends("ab\r\n\x1b(0q");
    tick();
    EXPECT_TRUE(ws_query_menu_enabled(ws_frame_of(client_), IDM_PRINT_SCREEN));
    printer.map.prn = "printout";
    command(IDM_PRINT_SCREEN);
    EXPECT_EQ(printer.printer_handle, -1);
    std::ifstream printout("printout", std::ios::binary);
    std::string expected = "ab\r\n\xc4\r\n";
    // Blank rows print as bare line ends: after the two rows with text, kRows - 2 of them follow.
    for (int r = 2; r < kRows; ++r)
        expected += "\r\n";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printout), {}), expected);
    EXPECT_TRUE(headless_ws.boxes.empty());

    // The folder does not exist, so the printer file cannot be created.
    printer.map.prn = "/nonexistent-zem-dir/printout";
    command(IDM_PRINT_SCREEN);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    // rfind with position 0 can match at the start alone, so this checks the beginning of the text
    // and leaves the rest open.
    EXPECT_EQ(headless_ws.boxes[0].text.rfind("Unable to Open Printer Port 'PRN'", 0), 0u);
}

TEST_F(TerminalWindowTest, BreakOnACommandsLineIsNotSupportedAndSaysSo)
{
    com.device_specs[0] = "exec:sleep 100 # and a long comment after it";
    ASSERT_EQ(com_open(client_), 1);
    const std::string before = status_after(0);
    // The spec is cut to 31 characters and an ellipsis. The sleeping command writes nothing, so
    // the byte counts stay at 0.
    EXPECT_EQ(before, status_of({"COM1 exec:sleep 100 # and a long com\u2026", "2400 8N1",
                               "DCD \u25CF  DSR \u25CF  CTS \u25CF", "Online 0:00:00", "Log off", "Rx 0  Tx 0"}));
    const std::uint32_t sent_at = clock_ms();
    command(IDM_SEND_BREAK);
    // A break that was really sent would have moved the clock by 250 ms, as on the "mem:" line.
    EXPECT_EQ(clock_ms(), sent_at);
    EXPECT_EQ(status_after(0), before + " \u2502 Break not supported on this line");
    // The notice is gone as soon as kNoticeMs has passed, and the time online shows that this is
    // five seconds.
    EXPECT_EQ(status_after(kNoticeMs), status_of({"COM1 exec:sleep 100 # and a long com\u2026", "2400 8N1",
                                         "DCD \u25CF  DSR \u25CF  CTS \u25CF", "Online 0:00:05", "Log off",
                                         "Rx 0  Tx 0"}));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// The status line follows the screen's width: in 132 columns a long spec
// has the room of the extra columns.
TEST_F(TerminalWindowTest, StatusLineWidensWithTheScreen)
{
    com.device_specs[0] = "exec:sleep 100 # and a long comment after it";
    ASSERT_EQ(com_open(client_), 1);
    set_column_mode(true);
    EXPECT_EQ(status_after(0).rfind("COM1 exec:sleep 100 # and a long comment after it \u2502 ", 0), 0u);
    // Going back to the narrow screen has to cut the spec again, so the width is taken anew and
    // not kept from the last change.
    set_column_mode(false);
    EXPECT_EQ(status_after(0).rfind("COM1 exec:sleep 100 # and a long com\u2026 \u2502 ", 0), 0u);
}

// The window on a real line, where the main loop can watch for its data.
class TerminalWindowTtyTest : public PtyPairTest {
protected:
    void SetUp() override
    {
        // The base class goes first because it provides the terminal pair, and with it the path_
        // that COM1 is set to.
        PtyPairTest::SetUp();
        clock_state.simulated = true;
        com.device_specs[0] = path_;
        client_ = create_terminal_window();
        ASSERT_EQ(com_open(client_), 1);
    }

    void far_end_sends(const std::string& text)
    {
        ASSERT_EQ(write(master_, text.data(), text.size()), ssize_t(text.size()));
        // Waits until the bytes can be read at the program's end. Without this the main loop could
        // look too early, find nothing and sleep a full tick.
        ASSERT_TRUE(descriptor_ready(slave_, WaitFor::input, 5000));
    }

    // One pass of the main loop; how long it slept.
    std::uint32_t main_loop_pass()
    {
        // Waiting moves the simulated clock, so the difference is the time slept. It is taken
        // before the dispatch, so that time spent in the poll does not count. Data on the line
        // also arrives as WM_TIMER, which is why the message is the same in both cases.
        const std::uint32_t start = clock_ms();
        QueuedMessage m;
        EXPECT_TRUE(ws_get_msg(m));
        EXPECT_EQ(m.msg, WM_TIMER);
        const std::uint32_t slept = clock_ms() - start;
        ws_dispatch_msg(m);
        return slept;
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(TerminalWindowTtyTest, LineDataWakesThePollAtOnceUnlessTheScreenIsHeld)
{
    EXPECT_EQ(main_loop_pass(), kPollMs);  // a quiet line: the tick
    far_end_sends("now");
    EXPECT_EQ(main_loop_pass(), 0u);
    EXPECT_EQ(row_trimmed(0), "now");

    // While the screen is held the poll leaves the bytes unread, so the line stays ready. If the
    // loop still watched it, each pass would return at once and the program would spin; it must
    // sleep the full tick instead.
    keyboard.screen_hold = true;
    far_end_sends(" later");
    EXPECT_EQ(main_loop_pass(), kPollMs);
    EXPECT_EQ(row_trimmed(0), "now");
    keyboard.screen_hold = false;
    // The bytes that waited wake the loop at once when it watches the line again, without new data
    // from the far end.
    EXPECT_EQ(main_loop_pass(), 0u);
    EXPECT_EQ(row_trimmed(0), "now later");
}

}  // namespace
}  // namespace zem::test
