#include "shell/menu_commands.h"

#include <iterator>

#include "clip/clipboard.h"
#include "clip/screen_capture.h"
#include "comm/com_port.h"
#include "comm/line_reconnect.h"
#include "comm/session_log.h"
#include "config/config_dialogs.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "config/window_title.h"
#include "dialer/autodial.h"
#include "dialer/dialer_flags.h"
#include "dialer/hangup.h"
#include "dialer/login_script.h"
#include "emulator/media_copy.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "resources/resources.h"
#include "shell/about.h"
#include "shell/find_dialog.h"
#include "shell/scroll_view.h"
#include "shell/terminal_window.h"
#include "transfer/file_selector.h"
#include "transfer/kermit_transfer.h"
#include "transfer/text_send.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"

namespace zem {

namespace {

// Before a call may be cut: false when the user keeps it.
bool connection_check(Hwnd window)
{
    // The question is asked only with a port open, a phone number set and the carrier up. Any
    // other state counts as having no call to lose.
    if (com.open_port == 0 || settings.phone[0] == '\0' || !com_carrier())
        return true;
    if (ws_message_box(window, "OK to Break Connection?", "ZEM", MB_YESNO | MB_ICONQUESTION) == MBID_NO)
        return false;
    // The hang-up comes before the return, so the caller goes on only after it. A hangup setting
    // of 1 picks the software way, every other value the hardware way.
    if (settings.hangup == 1)
        hangup_software();
    else
        hangup_hardware(window);
    return true;
}

// A new configuration is in force: a clean screen in its colours.
void refresh_screen(Hwnd window, bool screen_before)
{
    // The cursor stays hidden until the screen is wiped and the position is back at the top left.
    hide_cursor();
    ws_fill_client(window, background_fill_colour(term.back_colour));
    scroll_area(0, 0, kRows - 1, kCols - 1, 0, 0);
    // A wrap left pending by the old contents has no meaning at the home position.
    term.pending_wrap = false;
    move_cursor(0, 0);
    show_cursor();
    if (settings.screen != screen_before)
        invert_screen(window);
    update_title(window);
}

void login(Hwnd window)
{
    if (settings.login[0] != '\0')
        run_login_script(window);
}

void dial(Hwnd window)
{
    dialer.dial_abort = false;
    if (ws_dlg_box(window, kAutodialDialog, AUTODIAL) == 1 && dialer.line_connected)
        login(window);
}

void open_configuration(Hwnd window)
{
    if (!connection_check(window))
        return;
    const bool screen_before = settings.screen;
    if (ws_dlg_box(window, kOpenConfigDialog, LOADCFG) != 1)
        return;
    refresh_screen(window, screen_before);
    if (settings.phone[0] != '\0')
        dial(window);
    else
        login(window);
}

void save_configuration(Hwnd window)
{
    if (ws_dlg_box(window, kSaveConfigDialog, MAKECFG) != 0)
        update_title(window);
}

void terminal_setup_command(Hwnd window)
{
    const bool screen_before = settings.screen;
    if (ws_dlg_box(window, kTerminalSetupDialog, CHGTERM) == 1 && settings.screen != screen_before)
        invert_screen(window);
}

void comm_setup_command(Hwnd window)
{
    ws_dlg_box(window, kCommSetupDialog, CHGCOMM);
}

void dialer_setup_command(Hwnd window)
{
    ws_dlg_box(window, kDialerSetupDialog, CHGDIAL);
}

void screen_image(Hwnd window)
{
    ws_dlg_box(window, kScreenCaptureDialog, SCRCAPTURE);
}

void print_screen_command(Hwnd)
{
    print_screen();
}

// One item both starts and stops the log. The check mark is set only when log_start returns true,
// so otherwise it stays clear.
void log_file(Hwnd window)
{
    const Hwnd frame = ws_frame_of(window);
    if (session_log.log_on) {
        log_stop();
        ws_set_menu_check(frame, IDM_LOG_FILE, false);
    } else if (log_start(window)) {
        ws_set_menu_check(frame, IDM_LOG_FILE, true);
    }
}

void exit_program(Hwnd window)
{
    // Sends the message that the window's close button also leads to, so both ways out are handled
    // alike.
    ws_send_msg(window, WM_CLOSE);
}

void about(Hwnd window)
{
    ws_dlg_box(window, kAboutDialog, ABOUT);
}

void hangup(Hwnd window)
{
    reconnect_stop();
    if (settings.phone[0] != '\0') {
        if (settings.hangup == 1)
            hangup_software();
        else
            hangup_hardware(window);
    }
    dialer.line_connected = false;
}

// A Transfer command that opens the dialog of the protocol and direction.
template <int protocol, int receive>
void transfer_command(Hwnd window)
{
    open_transfer_dialog(window, protocol, receive);
}

// Kermit, YMODEM and ZMODEM send the files chosen in the file selector first.
template <int protocol>
void send_chosen_files(Hwnd window)
{
    if (ws_dlg_box(window, kFileSelectorDialog, FILSEL) == 1)
        open_transfer_dialog(window, protocol, 0);
}

// No dialog shows how it went, so the result box does.
void kermit_finish_command(Hwnd window)
{
    show_transfer_result(kermit_transfer(kNoWindow, kKermitFinish, nullptr, nullptr), window);
}

// The host's answers show in the window while the file is typed.
void send_text_command(Hwnd window)
{
    open_text_send_dialog(window);
}

void zmodem_receive_at_once(Hwnd window)
{
    start_transfer_dialog(window, kProtocolZmodem, 1);
}

// The break of the F5 key, for keyboards and desktops that take F5 themselves.
void send_break(Hwnd)
{
    com_send_break();
}

struct MenuCommand {
    int id;
    void (*run)(Hwnd window);
};

// The commands whose work exists; the menu greys every other item.
const MenuCommand kCommands[] = {
    {IDM_OPEN, open_configuration},
    {IDM_SAVE_AS, save_configuration},
    {IDM_SCREEN_IMAGE, screen_image},
    {IDM_PRINT_SCREEN, print_screen_command},
    {IDM_LOG_FILE, log_file},
    {IDM_EXIT, exit_program},
    {IDM_ABOUT, about},
    {IDM_COPY, clipboard_copy},
    {IDM_PASTE, clipboard_paste},
    {IDM_FIND, find_command},
    {IDM_PASTE_SELECTION, paste_selection},
    {IDM_SCROLL_BACK, scroll_page_back},
    {IDM_SCROLL_FORWARD, scroll_page_forward},
    {IDM_TERMINAL, terminal_setup_command},
    {IDM_COMM, comm_setup_command},
    {IDM_DIALER, dialer_setup_command},
    {IDM_DIAL, dial},
    {IDM_LOGIN, login},
    {IDM_HANGUP, hangup},
    {IDM_SEND_BREAK, send_break},
    {IDM_KERMIT_SEND, send_chosen_files<kProtocolKermit>},
    {IDM_KERMIT_RECEIVE, transfer_command<kProtocolKermit, 1>},
    {IDM_KERMIT_GET, transfer_command<kProtocolKermitGet, 1>},
    {IDM_KERMIT_FINISH, kermit_finish_command},
    {IDM_XMODEM_SEND, transfer_command<kProtocolXmodem, 0>},
    {IDM_XMODEM_RECEIVE, transfer_command<kProtocolXmodem, 1>},
    {IDM_YMODEM_SEND, send_chosen_files<kProtocolYmodem>},
    {IDM_YMODEM_RECEIVE, transfer_command<kProtocolYmodem, 1>},
    {IDM_ZMODEM_SEND, send_chosen_files<kProtocolZmodem>},
    {IDM_ZMODEM_RECEIVE, transfer_command<kProtocolZmodem, 1>},
    {IDM_SEND_TEXT, send_text_command},
};

const MenuCommand* find_command(int id)
{
    for (const MenuCommand& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

}  // namespace

void menu_command(Hwnd window, std::uint32_t, MParam mp1, MParam)
{
    // The poll goes on under the command's boxes and dialogs: the dialer,
    // a script or a transfer keeps the line to itself as its reader.
    if (const MenuCommand* command = find_command(short1(mp1)))
        command->run(window);
}

void zmodem_autostart(Hwnd window)
{
    zmodem_receive_at_once(window);
}

void enable_menu_commands(Hwnd frame)
{
    for (const MenuEntry& entry : menu_entries(kMainResource))
        if (entry.kind == MenuKind::item)
            ws_enable_menu_item(frame, entry.id, find_command(entry.id) != nullptr);
}

}  // namespace zem
