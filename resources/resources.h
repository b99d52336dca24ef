// The program's resources as data: menu 100 and the dialog templates, from
// which both window-system backends build their windows.
#pragma once

#include <span>

namespace zem {

constexpr int kMainResource = 100;  // menu 100 and icon 100

enum class MenuKind { submenu, item, separator };

// One entry of a menu; a submenu entry is followed by its items up to the
// next submenu. A tilde marks the mnemonic letter.
struct MenuEntry {
    MenuKind kind;
    int id;
    const char* text;
};

std::span<const MenuEntry> menu_entries(int menu_id);

enum class ControlKind {
    text,            // static text
    entry,           // single-line entry field
    push_button,
    default_button,  // the push button Enter presses
    radio_button,    // one of a group: checking it clears the others
    check_box,
    list_box,
    group_box,       // a frame with a heading round other controls
};

constexpr int kNoId = -1;            // static texts and group boxes
constexpr int kDefaultTextLimit = 32;

// Positions and sizes in dialog units: a quarter of the average character
// width across, an eighth of the character height down, from the top left.
struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;
    int x, y, cx, cy;
    // The first radio button of a group starts a new group.
    bool group_start = false;
};

struct DialogTemplate {
    int id;
    const char* title;
    int cx, cy;
    std::span<const ControlTemplate> controls;
};

// The template with the id, or nullptr.
const DialogTemplate* find_dialog_template(int id);
std::span<const DialogTemplate> dialog_templates();

// The icon as an XPM image.
extern const char* const zem_icon_xpm[];

}  // namespace zem
