// The one record of the emulator: cursor, scrolling region, modes, renditions,
// colours and the side tables the cell grid cannot hold.
#pragma once

#include <cstdint>

#include "emulator/charsets.h"
#include "emulator/vio.h"

namespace zem {

constexpr int kMaxColumns = 132;

// Bits of `renditions`.
constexpr std::uint16_t kReverse = 0x100;
constexpr std::uint16_t kBold = 0x200;
constexpr std::uint16_t kBlink = 0x400;
constexpr std::uint16_t kUnderlined = 0x800;

// Bits of `line_attr`.
constexpr std::uint8_t kDoubleWidth = 0x01;
constexpr std::uint8_t kDoubleHeight = 0x02;
constexpr std::uint8_t kDoubleHeightBottom = 0x04;  // with kDoubleHeight: the lower half

struct SavedCursor {
    std::int16_t row = 0;
    std::int16_t col = 0;
    std::uint16_t renditions = 0;
    std::int16_t gl_index = 0;
    std::int16_t gr_index = 2;
    CharsetId g_sets[4] = {kAsciiSet, kAsciiSet, kDecSupplementalSet, kAsciiSet};
    bool wrap = false;
    bool origin_mode = false;
    bool protect = false;
};

struct TerminalState {
    std::int16_t cursor_row = 0;
    std::int16_t cursor_col = 0;  // may reach 131 in 132-column mode
    std::int16_t line_length = 80;
    bool wide_mode = false;
    std::int16_t top_margin = 0;
    std::int16_t bottom_margin = 23;
    bool pending_wrap = false;
    bool insert_mode = false;
    bool origin_mode = false;
    bool newline_mode = false;
    bool cursor_keys_app = false;
    bool keypad_app = false;
    bool cursor_visible = true;
    std::uint16_t renditions = 0;
    bool protect = false;
    std::int16_t text_colour = 7;
    std::int16_t back_colour = 0;
    std::int16_t bold_colour = 15;
    std::int16_t fg_nibble = 7;
    std::int16_t bg_nibble = 0;
    ScreenCell write_cell{' ', 0x07, 0, 0};
    ScreenCell blank_cell{' ', 0x07, 0, 0};
    std::uint8_t line_attr[kRows]{};
    std::uint8_t tab_stops[kMaxColumns]{};
    // Per screen position: the protect flag in force when a character was last
    // written there. Belongs to positions, not to line contents.
    std::uint8_t row_protect[kRows][kMaxColumns]{};
    SavedCursor saved;
    bool saved_valid = false;
    std::int16_t ansi_saved_row = -1;
    std::int16_t ansi_saved_col = -1;
    std::int16_t ansi_terminal = 200;  // type to return to when VT52 mode ends
    bool auto_print = false;
    bool printer_controller = false;
    bool print_region = false;  // DECPEX reset: media copy prints the scrolling region
    CharsetId g_sets[4] = {kAsciiSet, kAsciiSet, kDecSupplementalSet, kAsciiSet};
    std::int16_t gl_index = 0;
    std::int16_t gr_index = 2;
    std::uint8_t xlat[256]{};  // 0-127 the GL table, 128-255 the GR table
    bool gl_is_ascii = false;  // the GL half shows each byte as itself
    std::int16_t single_shift = 0;  // 2 or 3: the next character comes from G2 or G3
};

extern TerminalState term;

}  // namespace zem
