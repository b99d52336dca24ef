#include "shell/key_map.h"

#include <cctype>

#include "config/settings.h"
#include "emulator/cp437.h"
#include "shell/menu_commands.h"

namespace zem {

namespace {

enum class Kind : std::uint8_t {
    fixed,   // always its virtual key and, where it has one, its character
    keypad,  // the character with Num Lock on, only the virtual key without
};

// PC set-1 scan codes. The dedicated cursor and editing keys and the keypad
// Enter send the keypad's codes behind an E0 prefix, which a key message
// cannot carry.
struct KeyRow {
    KeyName name;
    const char* label;  // as parse_key_name reads it
    Kind kind;
    // 0 when the key has no virtual key, as for keypad 5, minus and plus.
    std::uint16_t vk;
    // 0 when the key has no character, so a row cannot stand for the character NUL.
    std::uint8_t ch;
    std::uint8_t scan;
};

// Names and labels must stay unique, because both lookups stop at the first match. Scan codes are
// not: up and kp8 share 0x48.
constexpr KeyRow kKeys[] = {
    {KeyName::up, "up", Kind::fixed, VK_UP, 0, 0x48},
    {KeyName::down, "down", Kind::fixed, VK_DOWN, 0, 0x50},
    {KeyName::left, "left", Kind::fixed, VK_LEFT, 0, 0x4B},
    {KeyName::right, "right", Kind::fixed, VK_RIGHT, 0, 0x4D},
    {KeyName::home, "home", Kind::fixed, VK_HOME, 0, 0x47},
    {KeyName::end, "end", Kind::fixed, VK_END, 0, 0x4F},
    {KeyName::page_up, "pgup", Kind::fixed, VK_PAGEUP, 0, 0x49},
    {KeyName::page_down, "pgdn", Kind::fixed, VK_PAGEDOWN, 0, 0x51},
    {KeyName::insert, "ins", Kind::fixed, VK_INSERT, 0, 0x52},
    {KeyName::del, "del", Kind::fixed, VK_DELETE, 0, 0x53},
    {KeyName::kp0, "kp0", Kind::keypad, VK_INSERT, '0', 0x52},
    {KeyName::kp1, "kp1", Kind::keypad, VK_END, '1', 0x4F},
    {KeyName::kp2, "kp2", Kind::keypad, VK_DOWN, '2', 0x50},
    {KeyName::kp3, "kp3", Kind::keypad, VK_PAGEDOWN, '3', 0x51},
    {KeyName::kp4, "kp4", Kind::keypad, VK_LEFT, '4', 0x4B},
    {KeyName::kp5, "kp5", Kind::keypad, 0, '5', 0x4C},
    {KeyName::kp6, "kp6", Kind::keypad, VK_RIGHT, '6', 0x4D},
    {KeyName::kp7, "kp7", Kind::keypad, VK_HOME, '7', 0x47},
    {KeyName::kp8, "kp8", Kind::keypad, VK_UP, '8', 0x48},
    {KeyName::kp9, "kp9", Kind::keypad, VK_PAGEUP, '9', 0x49},
    {KeyName::kp_dot, "kpdot", Kind::keypad, VK_DELETE, '.', 0x53},
    {KeyName::kp_minus, "kpminus", Kind::fixed, 0, '-', 0x4A},
    {KeyName::kp_plus, "kpplus", Kind::fixed, 0, '+', 0x4E},
    {KeyName::kp_enter, "kpenter", Kind::fixed, VK_ENTER, 13, 0x1C},
    {KeyName::enter, "enter", Kind::fixed, VK_NEWLINE, 13, 0x1C},
    {KeyName::backspace, "backspace", Kind::fixed, VK_BACKSPACE, 8, 0x0E},
    {KeyName::tab, "tab", Kind::fixed, VK_TAB, 9, 0x0F},
    {KeyName::esc, "esc", Kind::fixed, VK_ESC, 27, 0x01},
    {KeyName::space, "space", Kind::fixed, VK_SPACE, 32, 0x39},
    {KeyName::f1, "f1", Kind::fixed, VK_F1, 0, 0x3B},
    {KeyName::f2, "f2", Kind::fixed, VK_F1 + 1, 0, 0x3C},
    {KeyName::f3, "f3", Kind::fixed, VK_F1 + 2, 0, 0x3D},
    {KeyName::f4, "f4", Kind::fixed, VK_F1 + 3, 0, 0x3E},
    {KeyName::f5, "f5", Kind::fixed, VK_F1 + 4, 0, 0x3F},
    {KeyName::f6, "f6", Kind::fixed, VK_F1 + 5, 0, 0x40},
    {KeyName::f7, "f7", Kind::fixed, VK_F1 + 6, 0, 0x41},
    {KeyName::f8, "f8", Kind::fixed, VK_F1 + 7, 0, 0x42},
    {KeyName::f9, "f9", Kind::fixed, VK_F1 + 8, 0, 0x43},
    {KeyName::f10, "f10", Kind::fixed, VK_F1 + 9, 0, 0x44},
    {KeyName::f11, "f11", Kind::fixed, VK_F1 + 10, 0, 0x57},
    {KeyName::f12, "f12", Kind::fixed, VK_F1 + 11, 0, 0x58},
    {KeyName::scroll_lock, "scrolllock", Kind::fixed, VK_SCRLLOCK, 0, 0x46},
};

// A character key or a virtual key, with exactly these modifiers. Ctrl+Shift
// keeps the plain Ctrl letters (Ctrl+C, Ctrl+V) for the host.
struct CommandKey {
    std::uint16_t mods;
    char16_t ch;  // upper case
    std::uint16_t vk;
    int command;
};

constexpr CommandKey kCommandKeys[] = {
    {KC_CTRL | KC_SHIFT, u'C', 0, IDM_COPY},
    {KC_CTRL | KC_SHIFT, u'V', 0, IDM_PASTE},
    {KC_SHIFT, 0, VK_INSERT, IDM_PASTE},
    {KC_CTRL | KC_SHIFT, u'F', 0, IDM_FIND},
    {KC_SHIFT, 0, VK_PAGEUP, IDM_SCROLL_BACK},
    {KC_SHIFT, 0, VK_PAGEDOWN, IDM_SCROLL_FORWARD},
};

// Gives nullptr for KeyName::none and KeyName::character, the two names without a row.
const KeyRow* find_row(KeyName name)
{
    for (const KeyRow& row : kKeys)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Takes the modifier off the front of the name when it is there.
bool take_prefix(std::string_view& name, std::string_view prefix)
{
    // Something must follow the prefix, so "ctrl+" alone stays whole and then matches no key,
    // while "ctrl++" leaves "+".
    if (name.size() <= prefix.size() || !same_text(name.substr(0, prefix.size()), prefix))
        return false;
    name.remove_prefix(prefix.size());
    return true;
}

void set_character(KeyEvent& event, char16_t ch)
{
    event.flags |= KC_CHAR;
    event.ch = ch;
}

void set_virtual_key(KeyEvent& event, std::uint16_t vk)
{
    event.flags |= KC_VIRTUALKEY;
    event.vk = vk;
}

}  // namespace

KeyMessage key_message(const PhysicalKey& key)
{
    KeyMessage m;
    KeyEvent& e = m.event;
    e.repeat = key.repeat;
    if (key.shift)
        e.flags |= KC_SHIFT;
    if (key.ctrl)
        e.flags |= KC_CTRL;
    if (key.release)
        e.flags |= KC_KEYUP;

    // A character has no row, so its event carries neither scan code nor virtual key. A release is
    // a WM_CHAR as well, told apart by KC_KEYUP.
    if (key.name == KeyName::character) {
        set_character(e, key.ch);
        m.msg = WM_CHAR;
        return m;
    }
    const KeyRow* row = find_row(key.name);
    // msg is still 0 here, which tells the caller that there is nothing to send.
    if (row == nullptr)
        return m;
    m.msg = WM_CHAR;
    e.scan = row->scan;
    e.flags |= KC_SCANCODE;
    // Returning early keeps the plain Tab's VK_TAB and character 9 out of a Shift+Tab.
    if (row->name == KeyName::tab && key.shift) {
        set_virtual_key(e, VK_BACKTAB);
        return m;
    }
    // Keypad 8 with Num Lock on carries both '8' and VK_UP, with it off only VK_UP. Keypad 5 with
    // Num Lock off has neither and sends just its scan code.
    if (row->kind == Kind::fixed || key.num_lock) {
        if (row->ch != 0)
            set_character(e, row->ch);
    }
    if (row->vk != 0)
        set_virtual_key(e, row->vk);
    // The platform turns F1 into a help request.
    if (row->name == KeyName::f1 && !key.release)
        m.msg = WM_HELP;
    return m;
}

int key_command(const KeyEvent& key)
{
    if (key.flags & KC_KEYUP)
        return 0;
    const std::uint16_t mods = key.flags & (KC_CTRL | KC_SHIFT);
    // A virtual key that types a character is a keypad key with Num Lock on.
    const bool virtual_key = (key.flags & KC_VIRTUALKEY) && !(key.flags & KC_CHAR);
    char16_t ch = (key.flags & KC_CHAR) && !(key.flags & KC_VIRTUALKEY) ? key.ch : 0;
    if (ch >= u'a' && ch <= u'z')
        ch = char16_t(ch - (u'a' - u'A'));
    for (const CommandKey& row : kCommandKeys) {
        if (row.mods != mods)
            continue;
        if (row.vk != 0 ? virtual_key && key.vk == row.vk : ch != 0 && ch == row.ch)
            return row.command;
    }
    return 0;
}

bool parse_key_name(std::string_view name, PhysicalKey& key)
{
    PhysicalKey parsed;
    bool took;
    do {
        took = false;
        if (!parsed.shift && take_prefix(name, "shift+"))
            took = parsed.shift = true;
        if (!parsed.ctrl && take_prefix(name, "ctrl+"))
            took = parsed.ctrl = true;
    } while (took);

    std::string_view rest = name;
    const char32_t c = rest.empty() ? 0 : take_utf8(rest);
    if (rest.empty() && ((c > ' ' && c <= '~') || (c >= 0xA0 && c < 0xFFFD))) {
        parsed.name = KeyName::character;
        parsed.ch = char16_t(c);
        if (c < 0x80 && std::isupper(int(c)))
            parsed.shift = true;
        key = parsed;
        return true;
    }
    for (const KeyRow& row : kKeys) {
        if (!same_text(name, row.label))
            continue;
        parsed.name = row.name;
        parsed.num_lock = row.kind == Kind::keypad;
        key = parsed;
        return true;
    }
    return false;
}

}  // namespace zem
