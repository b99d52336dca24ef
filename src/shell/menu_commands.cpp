#include "shell/menu_commands.h"

#include <iterator>

#include "clip/clipboard.h"
#include "clip/screen_capture.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "dialer/dialer_flags.h"
#include "dialer/hangup.h"
#include "shell/about.h"
#include "shell/terminal_window.h"

namespace zem {

namespace {

void screen_image(Hwnd window)
{
    ws_dlg_box(window, kScreenCaptureDialog, SCRCAPTURE);
}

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
    ws_send_msg(window, WM_CLOSE);
}

void about(Hwnd window)
{
    ws_dlg_box(window, kAboutDialog, ABOUT);
}

void hangup(Hwnd window)
{
    if (settings.phone[0] != '\0') {
        if (settings.hangup == 1)
            hangup_software();
        else
            hangup_hardware(window);
    }
    dialer.line_connected = false;
}

struct MenuCommand {
    int id;
    void (*run)(Hwnd window);
};

// The commands whose work exists; any other item only pauses the polling.
const MenuCommand kCommands[] = {
    {IDM_SCREEN_IMAGE, screen_image},
    {IDM_LOG_FILE, log_file},
    {IDM_EXIT, exit_program},
    {IDM_ABOUT, about},
    {IDM_COPY, clipboard_copy},
    {IDM_PASTE, clipboard_paste},
    {IDM_HANGUP, hangup},
};

}  // namespace

void menu_command(Hwnd window, std::uint32_t, MParam mp1, MParam)
{
    // While a command runs, only its dialogs, scripts and transfers read the line.
    ws_stop_timer(window, kPollTimer);
    const int id = short1(mp1);
    for (const MenuCommand& command : kCommands)
        if (command.id == id)
            command.run(window);
    ws_start_timer(window, kPollTimer, kPollMs);
}

}  // namespace zem
