// What a window-system backend supplies to the common services of ws.cpp.
// The headless backend keeps everything in memory; the Qt backend shows it.
// Only ws.cpp calls these.
#pragma once

#include <cstdint>
#include <string>

#include "resources/resources.h"
#include "shell/ws.h"

namespace zem::ws_backend {

void initialize();
void terminate();

// Blocks until a platform event has been handled (it may have posted
// messages), the descriptor is ready or the deadline comes; no deadline
// waits for the first two. A deadline that has passed handles the platform
// events already waiting and returns at once: the common code calls it so
// before every look at the queue. Returns whether the descriptor is ready.
bool wait(int fd, WaitFor what, const std::uint32_t* deadline);

// The standard window: frame with the menu and icon of resource_id and the
// client that shows the cell screen. Shown when created.
void create_frame(Hwnd frame, Hwnd client, int resource_id);
void destroy_frame(Hwnd frame);
void set_title(Hwnd frame, const std::string& text);
void set_status_text(Hwnd frame, const std::string& text);
void set_menu_check(Hwnd frame, int item, bool checked);
void set_menu_enabled(Hwnd frame, int item, bool enabled);
void fill_client(Hwnd client, int colour_index);
void invalidate(Hwnd client);

// A dialog is built hidden from its template, filled by WM_INITDLG, then
// shown modal; the common loop runs until it is dismissed, then destroys it.
void create_dialog(Hwnd dialog, Hwnd owner, const DialogTemplate& dialog_template);
void show_dialog(Hwnd dialog);
void destroy_dialog(Hwnd dialog);
// Called on every pass of a modal loop, before it looks for a message.
void modal_pass();

void set_item_text(Hwnd dialog, int id, const std::string& text);
std::string item_text(Hwnd dialog, int id);
void check_button(Hwnd dialog, int id, bool checked);
bool button_checked(Hwnd dialog, int id);
void enable_item(Hwnd dialog, int id, bool enabled);
void set_focus(Hwnd dialog, int id);
void set_text_limit(Hwnd dialog, int id, int limit);

void lb_delete_all(Hwnd dialog, int id);
void lb_insert(Hwnd dialog, int id, int index, const std::string& text);
int lb_count(Hwnd dialog, int id);
int lb_selection(Hwnd dialog, int id);
void lb_select(Hwnd dialog, int id, int index);
std::string lb_item_text(Hwnd dialog, int id, int index);
void lb_delete_item(Hwnd dialog, int id, int index);

// A message box is opened, answered by the user while the common loop runs,
// then closed. Returns a handle for the two calls after it.
int open_message_box(Hwnd owner, const std::string& text, const std::string& title, unsigned style);
bool message_box_answer(int box, int& result);
void close_message_box(int box);

// The clipboard, in UTF-8 on this side.
bool open_clipboard();
bool empty_clipboard();
void set_clipboard_text(const std::string& text);
bool clipboard_text(std::string& text);
void set_primary_text(const std::string& text);
bool primary_text(std::string& text);

void alarm(Alarm kind);
bool key_down(std::uint16_t vk);

}  // namespace zem::ws_backend
