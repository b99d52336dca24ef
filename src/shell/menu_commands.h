// The commands of menu 100, run with the terminal's polling paused.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

// Menu item ids.
constexpr int IDM_OPEN = 1010;
constexpr int IDM_SAVE_AS = 1020;
constexpr int IDM_SCREEN_IMAGE = 1030;
constexpr int IDM_PRINT_SCREEN = 1035;
constexpr int IDM_LOG_FILE = 1040;
constexpr int IDM_EXIT = 1050;
constexpr int IDM_ABOUT = 1060;
constexpr int IDM_COPY = 2010;
constexpr int IDM_PASTE = 2020;
constexpr int IDM_FIND = 2030;
// Commands of keys and the mouse, not in the menu.
constexpr int IDM_PASTE_SELECTION = 2040;
constexpr int IDM_SCROLL_BACK = 2050;
constexpr int IDM_SCROLL_FORWARD = 2060;
constexpr int IDM_TERMINAL = 3010;
constexpr int IDM_COMM = 3020;
constexpr int IDM_DIALER = 3030;
constexpr int IDM_DIAL = 4010;
constexpr int IDM_LOGIN = 4020;
constexpr int IDM_HANGUP = 4030;
constexpr int IDM_SEND_BREAK = 4040;
constexpr int IDM_KERMIT_SEND = 5010;
constexpr int IDM_KERMIT_RECEIVE = 5020;
constexpr int IDM_KERMIT_GET = 5030;
constexpr int IDM_KERMIT_FINISH = 5040;
constexpr int IDM_XMODEM_SEND = 5050;
constexpr int IDM_XMODEM_RECEIVE = 5060;
constexpr int IDM_YMODEM_SEND = 5070;
constexpr int IDM_YMODEM_RECEIVE = 5080;
constexpr int IDM_ZMODEM_SEND = 5090;
constexpr int IDM_ZMODEM_RECEIVE = 5100;
constexpr int IDM_SEND_TEXT = 5110;

void menu_command(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);
// A host's ZMODEM sender has asked: the receive dialog, started at once,
// runs with the polling paused as a command does.
void zmodem_autostart(Hwnd window);
// Greys the items of the frame's menu whose command is not built.
void enable_menu_commands(Hwnd frame);

}  // namespace zem
