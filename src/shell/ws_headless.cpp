#include "shell/ws_headless.h"

namespace zem {

HeadlessWs headless_ws;

int ws_message_box(Hwnd owner, const char* text, const char* title, unsigned style)
{
    headless_ws.boxes.push_back({owner, title, text, style});
    if (headless_ws.box_responder)
        return headless_ws.box_responder(headless_ws.boxes.back());
    return (style & kMbButtonMask) == MB_YESNO ? MBID_NO : MBID_OK;
}

Hwnd ws_active_window()
{
    return headless_ws.active_window;
}

void ws_alarm(Alarm kind)
{
    headless_ws.beeps.push_back(kind);
}

void ws_fill_client(Hwnd window, int colour_index)
{
    headless_ws.fills.emplace_back(window, colour_index);
}

}  // namespace zem
