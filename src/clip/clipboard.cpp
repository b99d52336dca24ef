#include "clip/clipboard.h"

#include <string>
#include <string_view>

#include "clip/selection.h"
#include "comm/com_port.h"
#include "emulator/cp437.h"
#include "emulator/key_translation.h"
#include "emulator/unicode_cells.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"

namespace zem {

PasteState paste;

namespace {

void clipboard_box(Hwnd window, const char* text)
{
    ws_message_box(window, text, "ZEM", MB_OK | MB_WARNING);
}

// Pasted text goes as typed text.
void send_pasted_text(const std::string& text)
{
    // Without a line (or once it goes) the rest has nowhere to go; writing
    // on would only report the missing port once per byte. Characters the
    // host has no byte for are left out, with one beep and one notice for
    // the lot.
    int left_out = 0;
    for (std::string_view rest = text; !rest.empty() && rest[0] != '\0' && com.open_port != 0;) {
        if (!send_typed_char(take_utf8(rest)))
            ++left_out;
    }
    if (left_out == 0)
        return;
    ws_alarm(Alarm::error);
    paste.left_out = left_out;
    paste.left_out_at = clock_ms();
}

}  // namespace

void clipboard_copy(Hwnd window)
{
    if (!ws_open_clipbrd()) {
        clipboard_box(window, "Clipboard Unavailable!");
        return;
    }
    if (!ws_empty_clipbrd()) {
        clipboard_box(window, "Clipboard Not Empty!");
        ws_close_clipbrd();
        return;
    }
    if (selection.active) {
        ws_set_clipbrd_text(selection_text());
        ws_close_clipbrd();
        return;
    }
    // Every row keeps the screen's width. Each cell goes as the characters
    // it shows, the PC symbols of the control bytes included; a wide
    // character goes once.
    const int width = vio.cols;
    std::string text;
    text.reserve(std::size_t(kRows * (width + 2)));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < width; ++c) {
            append_cell_utf8(text, vio_cell(r, c));
        }
        text += "\r\n";
    }
    ws_set_clipbrd_text(text);
    ws_close_clipbrd();
}

void clipboard_paste(Hwnd window)
{
    if (!ws_open_clipbrd()) {
        clipboard_box(window, "Clipboard Unavailable!");
        return;
    }
    std::string text;
    if (!ws_query_clipbrd_text(text)) {
        clipboard_box(window, "No Text Data Available!");
        ws_close_clipbrd();
        return;
    }
    ws_close_clipbrd();
    send_pasted_text(text);
}

void paste_selection(Hwnd)
{
    std::string text;
    if (ws_query_primary_text(text))
        send_pasted_text(text);
}

}  // namespace zem
