#include "shell/terminal_window.h"

#include "comm/child_process.h"
#include "comm/com_port.h"
#include "comm/line_intake.h"
#include "comm/line_reconnect.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "dialer/hangup.h"
#include "emulator/host_input.h"
#include "emulator/key_translation.h"
#include "emulator/local_echo.h"
#include "emulator/printer_modes.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "shell/key_map.h"
#include "shell/menu_commands.h"
#include "shell/scroll_view.h"
#include "shell/status_line.h"
#include "transfer/zmodem.h"

namespace zem {

TerminalWindowState terminal_window;

namespace {

// Host input interprets what the line brought whenever no other reader of
// the line runs further up the stack: at the top, and inside a box or a
// dialog that no reader opened. Inside a reader (host input itself, a
// transfer, a dial, a script, a wait for room to transmit) the bytes wait
// in the intake, in order, until it returns.
bool poll_may_read()
{
    return com.open_port != 0 && !keyboard.screen_hold && !line_has_reader();
}

// What the main loop watches so that the poll comes as soon as line data
// does, not at the next tick; with no line, what tells that the one that
// went may be back.
int poll_input()
{
    if (com.open_port == 0)
        return reconnect_descriptor();
    return poll_may_read() ? com.port_handle->wait_descriptor() : -1;
}

// Bytes the intake took while the poll could not read are there already.
bool poll_input_pending()
{
    return (poll_may_read() && line_intake.count > 0) || (com.open_port == 0 && reconnect_due());
}

void create_window(Hwnd window)
{
    init_screen();
    ws_start_timer(window, kPollTimer, kPollMs);
    ws_set_timer_input(window, kPollTimer, poll_input, poll_input_pending);
    ws_start_timer(window, kStatusTimer, kStatusMs);
}

// The whole cell screen is shown again, and the cursor where the engine has it.
void show_screen()
{
    vio.changed_rows = kAllRows;
    vio.cursor_changed = true;
    move_cursor(term.cursor_row, term.cursor_col);
}

void repaint(Hwnd window)
{
    // The cursor is hidden while the screen is marked and invalidated, and shown again as the last
    // step.
    hide_cursor();
    show_screen();
    ws_invalidate(window);
    show_cursor();
}

// Feeds a block read from the line to the screen, up to a ZMODEM sender's
// request when auto-start is on: what comes with and after the request is
// the session's, not the terminal's. Whether a request was seen.
bool feed_host_block(Hwnd window, int count)
{
    std::uint8_t* block = terminal_window.rx_buffer;
    const int end = settings.zmodem_autostart ? zmodem_request_end(block, count) : 0;
    if (end == 0) {
        host_input(window, block, count);
        return false;
    }
    // The part of the request in an earlier block is on the screen already.
    if (end > kZmRequestLength)
        host_input(window, block, end - kZmRequestLength);
    return true;
}

// The receive a host's request asks for starts only at the top, outside
// every box and dialog; until then host input waits with the rest.
void start_pending_autostart(Hwnd window)
{
    // A request from a line that has gone is no one's.
    if (com.open_port == 0)
        terminal_window.autostart_pending = false;
    if (!terminal_window.autostart_pending || ws_nested_loop() || !poll_may_read())
        return;
    terminal_window.autostart_pending = false;
    zmodem_autostart(window);
}

// Reads block after block while data waits, for as long as the window can
// spare before keys, menus and painting must have their turn; the line then
// wakes the next poll at once. Every poll takes at least one block.
void feed_host_input(Hwnd window)
{
    const LineReader reader;
    const std::uint32_t end = clock_ms() + kPollBudgetMs;
    do {
        const int waiting = com_rx_count();
        if (waiting == 0)
            return;
        // Nothing from a line that has data is a failure (shown already).
        const int got = com_read(terminal_window.rx_buffer, waiting);
        if (got == 0)
            return;
        if (feed_host_block(window, got)) {
            terminal_window.autostart_pending = true;
            return;
        }
    } while (com.open_port != 0 && !keyboard.screen_hold && !deadline_passed(clock_ms(), end));
}

// The terminal's name the line gives first.
const char* line_screen_name()
{
    return settings.terminal == kVt52 ? "VT52" : settings.terminal == kVt100 ? "VT100" : "VT220";
}

// What the line may tell the far end of the terminal: its type and the
// screen's width, which host input may just have changed.
LineScreen line_screen()
{
    LineScreen screen;
    screen.columns = term.line_length;
    screen.rows = kRows;
    if (settings.terminal == kVt52 || settings.terminal == kVt100)
        screen.names = {line_screen_name()};
    return screen;
}

// The only way host data reaches the screen outside a login script.
void poll_line(Hwnd window)
{
    // Only here at the top: a transfer or a script that met the line's end
    // under a box fails as it would have, rather than go on on a new line.
    if (com.open_port == 0 && !ws_nested_loop())
        reconnect_try();
    if (poll_may_read() && !terminal_window.autostart_pending)
        feed_host_input(window);
    // Built only when it changed: this runs at every tick.
    if (com.screen.columns != term.line_length || com.screen.names.empty() ||
        com.screen.names.front() != line_screen_name())
        com_set_screen(line_screen());
    start_pending_autostart(window);
}

void help_request(Hwnd window)
{
    KeyEvent key;
    // WM_HELP brings no key data, so a key event without a character is made up, with Shift and
    // Ctrl as they are at this moment.
    key.flags = KC_VIRTUALKEY;
    key.repeat = 0;
    if (ws_key_down(VK_SHIFT))
        key.flags |= KC_SHIFT;
    if (ws_key_down(VK_CTRL))
        key.flags |= KC_CTRL;
    translate_key(window, WM_HELP, key_mp1(key), key_mp2(key));
}

void route_key(Hwnd window, MParam mp1, MParam mp2)
{
    const KeyEvent key = key_event(mp1, mp2);
    if (key.flags & KC_KEYUP)
        return;
    // Chosen as from the menu, so it is refused where the menu's would be.
    if (const int command = key_command(key)) {
        ws_post_msg(window, WM_COMMAND, MParam(command), CMDSRC_OTHER);
        return;
    }
    // The Shift and Ctrl keys themselves go with a scroll or a click.
    if (!(key.flags & KC_VIRTUALKEY) || (key.vk != VK_SHIFT && key.vk != VK_CTRL))
        scroll_view_to(window, 0);
    if ((key.flags & KC_CTRL) && key.ch != 0) {
        unsigned c = key.ch;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (c >= 0x40 && c <= 0x5F) {
            for (int i = 0; i < key.repeat; ++i)
                send_key_char(std::uint8_t(c & 0x1F));
            return;
        }
    }
    if (key.flags & (KC_CHAR | KC_VIRTUALKEY))
        for (int i = 0; i < key.repeat; ++i)
            translate_key(window, WM_CHAR, mp1, mp2);
}

// While the screen is held a key only beeps, but Scroll Lock pressed again
// lets it go on; what the key releases say is nothing.
void held_key(Hwnd window, MParam mp1, MParam mp2)
{
    const KeyEvent key = key_event(mp1, mp2);
    if (key.flags & KC_KEYUP)
        return;
    if (key.scan != kScanScrollLock) {
        ws_alarm(Alarm::note);
        return;
    }
    keyboard.screen_hold = false;
    refresh_status_line(window);
}

// Returns false when the user keeps the connection.
bool close_window(Hwnd window)
{
    if (com.open_port != 0 && settings.phone[0] != '\0' && com_carrier()) {
        if (ws_message_box(window, "OK to Break Connection?", "ZEM", MB_YESNO | MB_ICONQUESTION) == MBID_NO)
            return false;
        if (settings.hangup == 1)
            hangup_software();
        else
            com_set_dtr(false);  // the port's own setting may keep DTR up as it closes
        com_close();
    }
    ws_stop_timer(window, kPollTimer);
    ws_stop_timer(window, kStatusTimer);
    return true;
}

}  // namespace

MResult VTWNDPROC(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    switch (msg) {
    case WM_CREATE:
        create_window(window);
        return 0;
    case WM_DESTROY:
        return 0;
    case WM_MOVE:
    case WM_PAINT:
        repaint(window);
        return 0;
    case WM_SIZE:
        show_screen();
        return 0;
    case WM_COMMAND:
        // A command chosen while something waits would take the line from it.
        if (keyboard.screen_hold || ws_nested_loop())
            ws_alarm(Alarm::note);
        else
            menu_command(window, msg, mp1, mp2);
        show_local_echo(window);  // a paste
        return 0;
    case WM_HELP:
        if (keyboard.screen_hold)
            ws_alarm(Alarm::note);
        else
            help_request(window);
        show_local_echo(window);
        return 0;
    case WM_TIMER:
        if (mp1 == kStatusTimer) {
            refresh_status_line(window);
            return 0;
        }
        printer_service();
        if (log_service()) {
            ws_set_menu_check(ws_frame_of(window), IDM_LOG_FILE, false);
            log_report_loss(window);
        }
        reap_children();
        show_local_echo(window);  // keys typed inside another loop
        poll_line(window);
        refresh_status_line(window);
        return 0;
    case WM_CLOSE:
        if (!close_window(window))
            return 0;
        break;
    case WM_ERASEBACKGROUND:
        ws_fill_client(window, background_fill_colour(term.back_colour));
        return 0;
    case WM_CHAR:
        if (keyboard.screen_hold) {
            held_key(window, mp1, mp2);
        } else {
            route_key(window, mp1, mp2);
            if (keyboard.screen_hold)
                refresh_status_line(window);
        }
        show_local_echo(window);
        return 0;
    default:
        break;
    }
    return ws_def_window_proc(window, msg, mp1, mp2);
}

}  // namespace zem
