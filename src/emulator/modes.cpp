/*
 * Switches terminal modes on or off from the parameters held in parsed. set_modes walks them in
 * order and hands each to the ANSI or the DEC table, where unknown numbers do nothing. The tables
 * set flags in term and settings, and call the screen functions for modes that change the display
 * at once.
 */
#include <cctype>

#include "config/settings.h"
#include "emulator/reports.h"
#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"

namespace zem {

namespace {

void ansi_mode(int mode, bool set)
{
    switch (mode) {
    case 4: term.insert_mode = set; break;
    // Mode 12 set means the host echoes, so local echo takes the opposite value.
    case 12: settings.echo = !set; break;
    case 20: term.newline_mode = set; break;
    }
}

void set_screen_mode(Hwnd window, bool inverse)
{
    // Inverting swaps the colours already shown, so carrying out a repeated request would undo the
    // first.
    if (settings.screen == inverse)
        return;
    // Stored first, because invert_screen rebuilds the write attribute through make_attribute,
    // which reads this setting.
    settings.screen = inverse;
    invert_screen(window);
}

void dec_mode(Hwnd window, int mode, bool set)
{
    switch (mode) {
    case 1: term.cursor_keys_app = set; break;
    case 2:
        if (!set) {
            // The present terminal kind is kept before VT52 replaces it.
            term.ansi_terminal = settings.terminal;
            settings.terminal = kVt52;
            set_reply_form(true);
        }
        break;
    case 3: set_column_mode(set); break;
    case 4: settings.scroll = set; break;
    case 5: set_screen_mode(window, set); break;
    case 6:
        term.origin_mode = set;
        move_cursor(set ? term.top_margin : 0, 0);
        term.pending_wrap = false;
        break;
    case 7: settings.wrap = set; break;
    case 19: term.print_region = !set; break;
    case 25:
        term.cursor_visible = set;
        if (set)
            show_cursor();
        else
            hide_cursor();
        break;
    }
}

}  // namespace

void set_modes(Hwnd window, bool set)
{
    // A parameter that does not start with a digit switches the rest of the
    // sequence to DEC private modes.
    bool private_modes = false;
    for (int k = 0; k < parsed.param_count; ++k) {
        char* p = parsed.params[k];
        if (!private_modes && std::isdigit(static_cast<unsigned char>(p[0]))) {
            ansi_mode(param_value(k), set);
            continue;
        }
        // With ?7;25 the first string becomes 07, value 7; 25 has no marker but still goes to the
        // DEC table, since private_modes stays on.
        take_private_marker(k);
        private_modes = true;
        dec_mode(window, param_value(k), set);
    }
}

}  // namespace zem
