// What the mouse selected: a stream of characters from one place to
// another, whole words or whole lines, or a rectangle. Places are numbered
// lines (see history.h), so a selection keeps to its text while lines
// scroll on into the history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/vio.h"

namespace zem {

enum class SelectUnit : std::uint8_t { character, word, line };

struct SelectPlace {
    std::int64_t line = 0;
    int col = 0;
};

struct Selection {
    bool active = false;
    bool rectangle = false;
    SelectUnit unit = SelectUnit::character;
    SelectPlace anchor;  // where the button went down
    SelectPlace end;     // where the mouse is now
    // From anchor to end in order, grown to whole words or lines.
    SelectPlace first;
    SelectPlace last;
    // The selected screen rows as they were, to see the host write on them.
    std::vector<ScreenCell> screen_cells;
    std::int64_t screen_first = 0;  // the line number of its first row
};

extern Selection selection;

void selection_start(SelectPlace at, SelectUnit unit, bool rectangle);
void selection_extend(SelectPlace to);
void selection_clear();
// Whether the cell at (line, col) is selected.
bool selection_contains(std::int64_t line, int col);
// The selected text: UTF-8, lines ended by LF, no blanks at their ends.
std::string selection_text();
// Whether the host has changed selected cells on the screen since they were
// selected; the selection is cleared then.
bool selection_overwritten();

}  // namespace zem
