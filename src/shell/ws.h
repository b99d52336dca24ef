// Window-system services: what the program needs of the desktop. The queue,
// the windows, the timers and the modal loops are ours (ws.cpp); one backend,
// chosen at link time (headless or Qt), shows them.
#pragma once

#include <cstdint>
#include <string>

#include "comm/clock.h"

namespace zem {

using Hwnd = std::uint32_t;
using MParam = std::uint32_t;
using MResult = std::uint32_t;
using WindowProc = MResult (*)(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);

constexpr Hwnd kNoWindow = 0;

// Message ids.
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0006;
constexpr std::uint32_t WM_SIZE = 0x0007;
constexpr std::uint32_t WM_COMMAND = 0x0020;
constexpr std::uint32_t WM_HELP = 0x0022;
constexpr std::uint32_t WM_PAINT = 0x0023;
constexpr std::uint32_t WM_TIMER = 0x0024;
constexpr std::uint32_t WM_CLOSE = 0x0029;
constexpr std::uint32_t WM_QUIT = 0x002A;
constexpr std::uint32_t WM_CONTROL = 0x0030;
constexpr std::uint32_t WM_INITDLG = 0x003B;
constexpr std::uint32_t WM_ERASEBACKGROUND = 0x004F;
constexpr std::uint32_t WM_BUTTON1DOWN = 0x0071;
constexpr std::uint32_t WM_CHAR = 0x007A;

// WM_COMMAND: mp1 low word the command id, mp2 where it came from.
constexpr MParam CMDSRC_PUSHBUTTON = 1;
constexpr MParam CMDSRC_MENU = 2;
constexpr MParam CMDSRC_OTHER = 0;
constexpr int DID_OK = 1;
constexpr int DID_CANCEL = 2;

// WM_CONTROL: mp1 low word the control id, high word the notification.
constexpr std::uint16_t BN_CLICKED = 1;
constexpr std::uint16_t LN_SELECT = 1;
constexpr std::uint16_t LN_ENTER = 2;
constexpr std::uint16_t EN_CHANGE = 4;

inline std::uint16_t short1(MParam mp) { return std::uint16_t(mp & 0xFFFF); }
inline std::uint16_t short2(MParam mp) { return std::uint16_t(mp >> 16); }
inline MParam make_param(std::uint16_t low, std::uint16_t high) { return MParam(low) | (MParam(high) << 16); }

// WM_CHAR: mp1 = flags | repeat << 16 | scan code << 24,
//          mp2 = character | virtual key << 16.
constexpr std::uint16_t KC_CHAR = 0x01;
constexpr std::uint16_t KC_VIRTUALKEY = 0x02;
constexpr std::uint16_t KC_SCANCODE = 0x04;
constexpr std::uint16_t KC_SHIFT = 0x08;
constexpr std::uint16_t KC_CTRL = 0x10;
constexpr std::uint16_t KC_KEYUP = 0x40;

struct KeyEvent {
    std::uint16_t flags = 0;
    std::uint8_t repeat = 1;
    std::uint8_t scan = 0;
    std::uint16_t ch = 0;
    std::uint16_t vk = 0;
};

inline KeyEvent key_event(MParam mp1, MParam mp2)
{
    return {short1(mp1), std::uint8_t(mp1 >> 16), std::uint8_t(mp1 >> 24), short1(mp2), short2(mp2)};
}
inline MParam key_mp1(const KeyEvent& k)
{
    return MParam(k.flags) | (MParam(k.repeat) << 16) | (MParam(k.scan) << 24);
}
inline MParam key_mp2(const KeyEvent& k) { return make_param(k.ch, k.vk); }

// Virtual keys.
constexpr std::uint16_t VK_BACKSPACE = 5;
constexpr std::uint16_t VK_TAB = 6;
constexpr std::uint16_t VK_BACKTAB = 7;
constexpr std::uint16_t VK_NEWLINE = 8;
constexpr std::uint16_t VK_SHIFT = 9;
constexpr std::uint16_t VK_CTRL = 10;
constexpr std::uint16_t VK_ESC = 15;
constexpr std::uint16_t VK_SPACE = 16;
constexpr std::uint16_t VK_PAGEUP = 17;
constexpr std::uint16_t VK_PAGEDOWN = 18;
constexpr std::uint16_t VK_END = 19;
constexpr std::uint16_t VK_HOME = 20;
constexpr std::uint16_t VK_LEFT = 21;
constexpr std::uint16_t VK_UP = 22;
constexpr std::uint16_t VK_RIGHT = 23;
constexpr std::uint16_t VK_DOWN = 24;
constexpr std::uint16_t VK_INSERT = 26;
constexpr std::uint16_t VK_DELETE = 27;
constexpr std::uint16_t VK_SCRLLOCK = 28;
constexpr std::uint16_t VK_NUMLOCK = 29;
constexpr std::uint16_t VK_ENTER = 30;
constexpr std::uint16_t VK_F1 = 32;  // F2 to F12 follow

struct QueuedMessage {
    Hwnd window = kNoWindow;
    std::uint32_t msg = 0;
    MParam mp1 = 0;
    MParam mp2 = 0;
};

// Application: one queue and one set of windows per run.
void ws_initialize();
void ws_terminate();
void ws_register_class(const char* class_name, WindowProc proc);

// The standard window: a frame with title bar, menu and icon of the resource
// id, and a client window of the class. The client's WM_CREATE is handled
// before this returns. Returns the frame.
Hwnd ws_create_std_window(const char* class_name, int resource_id, Hwnd* client);
// Destroys a frame (its client first, with WM_DESTROY) or a dialog.
void ws_destroy_window(Hwnd window);
// The frame of a client window; a frame or dialog is its own.
Hwnd ws_frame_of(Hwnd window);
void ws_set_window_text(Hwnd window, const char* text);
std::string ws_query_window_text(Hwnd window);
// The frame's status line under the client (UTF-8); an empty text hides it.
void ws_set_status_text(Hwnd frame, const char* text);
void ws_set_menu_check(Hwnd frame, int item, bool checked);
bool ws_query_menu_check(Hwnd frame, int item);
// A disabled (greyed) menu item cannot be chosen.
void ws_enable_menu_item(Hwnd frame, int item, bool enabled);
bool ws_query_menu_enabled(Hwnd frame, int item);
// The window that owns the COM layer's boxes: the open dialog, else the client.
Hwnd ws_active_window();

// Messages.
bool ws_post_msg(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0);
MResult ws_send_msg(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0);
// Takes the first message (of one window, or of any with kNoWindow); timer
// messages come after the posted ones.
bool ws_peek_msg(QueuedMessage& out, Hwnd filter, bool remove);
// Waits for the next message; false when it is WM_QUIT.
bool ws_get_msg(QueuedMessage& out);
MResult ws_dispatch_msg(const QueuedMessage& message);
// Takes at most one pending message and dispatches it; whether there was
// one. A quit is left queued for the main loop and counts as none.
bool pump_messages();
// Handles up to `most` pending messages, as a long operation does between
// its steps.
void pump_messages_up_to(int most);
// Whether a quit is queued: every wait stops at once for it.
bool ws_quit_pending();
// Whether a message is being handled inside another loop: a message box or a
// dialog running its loop, or a wait (transmit, dial, script, transfer)
// pumping messages from inside a message's handler. The line has one reader
// at a time: the terminal window's poll reads it only when this is false, so
// host input never runs inside itself, and menu commands are refused.
bool ws_nested_loop();
// Blocks until the descriptor is ready (fd -1: none), a message is pending
// or the deadline comes. Returns whether the descriptor became ready.
bool ws_wait(int fd, WaitFor what, std::uint32_t deadline);

// Whether the message is the Escape key going down.
bool ws_is_escape_key(const QueuedMessage& m);
// A pause on the window thread that keeps the window alive: messages are
// handled (the line is not read) for ms milliseconds. It ends early when
// *stop is set (stop may be null), when a quit is queued, or with
// escape_stops when the Escape key is pressed outside a dialog (the key is
// taken; in a dialog it is the dialog's Cancel). Returns
// whether the whole time passed.
bool ws_pause(std::uint32_t ms, const bool* stop, bool escape_stops);

MResult ws_def_window_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);

// Timers: WM_TIMER with mp1 the id, at most one pending per window and id.
void ws_start_timer(Hwnd window, int id, std::uint32_t period_ms);
void ws_stop_timer(Hwnd window, int id);
// The input that brings a timer forward: while the timer runs and the
// outermost loop waits, it also watches the descriptor that descriptor()
// gives (-1: none), and input there makes the timer's message due at once.
// Inner loops never watch it: the message would be handled nested, where
// its reader does not read, and the wait would find the input again and
// again. One timer at a time has an input. pending() (may be null) says
// the input is there already, with nothing left at the descriptor.
void ws_set_timer_input(Hwnd window, int id, int (*descriptor)(), bool (*pending)() = nullptr);
// The line's intake: every loop calls drain() before it blocks and on each
// pass of a modal loop, and a wait with no descriptor of its own watches
// descriptor() (-1: none), so the line is read into the program's own
// buffer whichever loop runs. The COM layer sets it when it opens a line.
void ws_set_line_intake(bool (*drain)(), int (*descriptor)());

// Painting. Colour indexes: -1 black, -2 white, 6 yellow, 9 dark blue,
// 10 dark red, 11 dark pink, 12 dark green, 13 dark cyan.
constexpr int CLR_BLACK = -1;
constexpr int CLR_WHITE = -2;
constexpr int CLR_YELLOW = 6;
constexpr int CLR_DARKBLUE = 9;
constexpr int CLR_DARKRED = 10;
constexpr int CLR_DARKPINK = 11;
constexpr int CLR_DARKGREEN = 12;
constexpr int CLR_DARKCYAN = 13;
// Fills the window's client rectangle, the margin round the cells included.
void ws_fill_client(Hwnd window, int colour_index);
// Asks for the whole window to be painted again.
void ws_invalidate(Hwnd window);

// Modal dialogs built from the templates of resources/. Runs our own loop
// until the dialog is dismissed; returns the result given to ws_dismiss_dlg.
int ws_dlg_box(Hwnd owner, int template_id, WindowProc proc);
void ws_dismiss_dlg(Hwnd dialog, int result);
// Enter presses the default button, Escape is Cancel (command 2), a command
// dismisses the dialog with its id.
MResult ws_def_dlg_proc(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

// Dialog items. Texts are the program's byte strings (UTF-8 on this side).
void ws_set_dlg_item_text(Hwnd dialog, int id, const char* text);
// Copies at most size - 1 bytes and a NUL; returns the length copied.
int ws_query_dlg_item_text(Hwnd dialog, int id, char* buffer, int size);
void ws_set_dlg_item_short(Hwnd dialog, int id, int value, bool is_signed);
// False when the text is not a number in range.
bool ws_query_dlg_item_short(Hwnd dialog, int id, int& value, bool is_signed);
void ws_check_button(Hwnd dialog, int id, bool checked);
bool ws_query_button_checked(Hwnd dialog, int id);
void ws_enable_item(Hwnd dialog, int id, bool enabled);
void ws_set_focus(Hwnd dialog, int id);
void ws_set_text_limit(Hwnd dialog, int id, int limit);

// List boxes.
constexpr int LIT_NONE = -1;
void ws_lb_delete_all(Hwnd dialog, int id);
// Inserts in ascending order; returns the index.
int ws_lb_insert_sorted(Hwnd dialog, int id, const char* text);
int ws_lb_count(Hwnd dialog, int id);
// The selected index, or LIT_NONE.
int ws_lb_selection(Hwnd dialog, int id);
void ws_lb_select(Hwnd dialog, int id, int index);
std::string ws_lb_item_text(Hwnd dialog, int id, int index);
void ws_lb_delete_item(Hwnd dialog, int id, int index);

// Message box styles: one button set and one icon.
enum MessageBoxStyle : unsigned {
    MB_OK = 0x0000,
    MB_YESNO = 0x0004,
    MB_ICONQUESTION = 0x0010,
    MB_WARNING = 0x0020,
    MB_INFORMATION = 0x0030,
    MB_CRITICAL = 0x0040,
};
constexpr unsigned kMbButtonMask = 0x000F;
constexpr unsigned kMbIconMask = 0x00F0;

// Message box results.
constexpr int MBID_OK = 1;
constexpr int MBID_YES = 6;
constexpr int MBID_NO = 7;

// Shows a modal message box and returns the button pressed.
int ws_message_box(Hwnd owner, const char* text, const char* title, unsigned style);

// The clipboard holds text, in UTF-8 on this side.
bool ws_open_clipbrd();
bool ws_empty_clipbrd();
void ws_set_clipbrd_text(const std::string& text);
// False when the clipboard holds no text.
bool ws_query_clipbrd_text(std::string& text);
void ws_close_clipbrd();
// The selection that a middle click pastes (X's primary selection), apart
// from the clipboard; needs no opening.
void ws_set_primary_text(const std::string& text);
bool ws_query_primary_text(std::string& text);

// Beep kinds.
enum class Alarm { warning, note, error };
void ws_alarm(Alarm kind);

// Whether the key (VK_SHIFT or VK_CTRL) is held at this moment.
bool ws_key_down(std::uint16_t vk);

}  // namespace zem
