// Window-system services: what the program needs of the desktop, implemented
// by one backend chosen at link time (headless or Qt).
#pragma once

#include <cstdint>

namespace zem {

using Hwnd = std::uint32_t;
constexpr Hwnd kNoWindow = 0;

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

// Beep kinds.
enum class Alarm { warning, note, error };

// Shows a modal message box and returns the button pressed.
int ws_message_box(Hwnd owner, const char* text, const char* title, unsigned style);
Hwnd ws_active_window();
void ws_alarm(Alarm kind);
// Fills the window's client rectangle with a window-system colour index.
void ws_fill_client(Hwnd window, int colour_index);

}  // namespace zem
