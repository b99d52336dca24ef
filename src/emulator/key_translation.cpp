#include "emulator/key_translation.h"

#include <cstring>

#include "comm/com_port.h"
#include "config/settings.h"
#include "emulator/local_echo.h"
#include "emulator/reports.h"
#include "emulator/terminal_state.h"
#include "emulator/typed_text.h"
#include "emulator/user_keys.h"

namespace zem {

KeyboardState keyboard;

namespace {

constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kDel = 0x7F;

constexpr std::uint8_t kScanKeypadMinus = 0x4A;
constexpr std::uint8_t kScanKeypadPlus = 0x4E;
constexpr std::uint8_t kScanF11 = 0x57;
constexpr std::uint16_t VK_F10 = VK_F1 + 9;

// What one key sends.
enum class Send : std::uint8_t {
    nothing,
    text,          // the bytes of `text` as they are
    csi,           // CSI then `text`
    ss3,           // SS3 then `text`
    cursor,        // SS3 or CSI then `text`, by the cursor-key mode
    keypad,        // the plain byte `value`, or the application form of `text`
    keypad_enter,  // as keypad, with the `enter` setting as the plain byte
    backspace,     // the `backsp` setting, Ctrl giving the other one
    newline,       // CR, or CR LF in newline mode
    user_key,      // user-defined key in slot `value`
    // Goes out through com_send_break rather than as bytes.
    line_break,
};

// Which operand counts depends on `kind`: keypad uses both, user_key only `value`, and newline,
// backspace and line_break neither. The text is not owned, so it must point at lasting storage
// such as a string literal.
struct Action {
    Send kind = Send::nothing;
    const char* text = "";
    std::uint8_t value = 0;
};

constexpr Action none() { return {}; }
constexpr Action text(const char* t) { return {Send::text, t}; }
constexpr Action csi(const char* t) { return {Send::csi, t}; }
constexpr Action ss3(const char* t) { return {Send::ss3, t}; }
constexpr Action cursor(const char* t) { return {Send::cursor, t}; }
constexpr Action keypad(char plain, const char* app) { return {Send::keypad, app, std::uint8_t(plain)}; }
constexpr Action slot(std::uint8_t k) { return {Send::user_key, "", k}; }
constexpr Action line_break() { return {Send::line_break}; }

// One action for each terminal type.
struct ByMode {
    // The tables fill these by position, so the order here must match theirs.
    Action vt220, vt100, vt52;
};

constexpr ByMode all(Action a) { return {a, a, a}; }
// Under the other two types the key is still found, but its action sends nothing.
constexpr ByMode vt220_only(Action a) { return {a, none(), none()}; }

struct PlainKey {
    std::uint16_t vk;
    Action action;
};

constexpr PlainKey kPlainKeys[] = {
    {VK_BACKSPACE, {Send::backspace}},
    {VK_TAB, text("\t")},
    {VK_NEWLINE, {Send::newline}},
    {VK_ENTER, {Send::keypad_enter, "M"}},
    {VK_ESC, text("\x1b")},
    {VK_SPACE, text(" ")},
};

// The cursor and editing keys double as the keypad key in the same place.
// The six editing keys send the VT220 key of their name (as xterm's VT220
// keyboard does and the hosts' terminal descriptions expect), or with
// editkeys=position the VT220 key in the same place on the keypad.
struct CursorKey {
    std::uint16_t vk;
    ByMode action;  // by position, and the cursor keys'
    Action by_name;
    // One action serves all the terminal types, because send_keypad works out the form.
    Action as_keypad;
    bool shift_is_keypad;  // Shift, not only Num Lock, turns it into the keypad key
};

constexpr CursorKey kCursorKeys[] = {
    {VK_UP, {cursor("A"), cursor("A"), text("\x1b" "A")}, none(), keypad('8', "x"), true},
    {VK_DOWN, {cursor("B"), cursor("B"), text("\x1b" "B")}, none(), keypad('2', "r"), true},
    {VK_RIGHT, {cursor("C"), cursor("C"), text("\x1b" "C")}, none(), keypad('6', "v"), true},
    {VK_LEFT, {cursor("D"), cursor("D"), text("\x1b" "D")}, none(), keypad('4', "t"), true},
    {VK_HOME, vt220_only(csi("2~")), csi("1~"), keypad('7', "w"), true},
    {VK_PAGEUP, vt220_only(csi("3~")), csi("5~"), keypad('9', "y"), true},
    {VK_END, vt220_only(csi("5~")), csi("4~"), keypad('1', "q"), true},
    {VK_PAGEDOWN, vt220_only(csi("6~")), csi("6~"), keypad('3', "s"), true},
    {VK_INSERT, vt220_only(csi("1~")), csi("2~"), keypad('0', "p"), false},
    {VK_DELETE, vt220_only(csi("4~")), csi("3~"), keypad('.', "n"), false},
};

constexpr Action kKeypadMinus = keypad('-', "m");
constexpr Action kKeypadPlus = keypad(',', "l");

// Actions by modifier, then by terminal type. User-defined slots 0 to 4 sit on Ctrl with F6 to
// F10, and slots 5 to 14 on Ctrl and Shift with F1 to F10, for the VT220 only.
struct FunctionKey {
    ByMode alone, ctrl, shift, ctrl_shift;
};

constexpr ByMode kF1 = {ss3("P"), ss3("P"), text("\x1b" "P")};
constexpr ByMode kF2 = {ss3("Q"), ss3("Q"), text("\x1b" "Q")};
constexpr ByMode kF3 = {ss3("R"), ss3("R"), text("\x1b" "R")};
constexpr ByMode kF4 = {ss3("S"), ss3("S"), text("\x1b" "S")};
constexpr ByMode kF2Shift = {csi("24~"), text("\b"), none()};
constexpr ByMode kF3Shift = {csi("25~"), text("\n"), none()};

// F1 to F10, from VK_F1 on; F11 arrives as F10.
constexpr FunctionKey kFunctionKeys[] = {
    {kF1, kF1, {csi("23~"), text("\x1b"), none()}, {slot(5), text("\x1b"), none()}},
    {kF2, kF2, kF2Shift, {slot(6), kF2Shift.vt100, kF2Shift.vt52}},
    {kF3, kF3, kF3Shift, {slot(7), kF3Shift.vt100, kF3Shift.vt52}},
    {kF4, kF4, {csi("26~"), kF4.vt100, kF4.vt52}, {slot(8), kF4.vt100, kF4.vt52}},
    {all(line_break()), all(line_break()), {csi("28~"), line_break(), line_break()},
     {slot(9), line_break(), line_break()}},
    {vt220_only(csi("17~")), vt220_only(slot(0)), vt220_only(csi("29~")), vt220_only(slot(10))},
    {vt220_only(csi("18~")), vt220_only(slot(1)), vt220_only(csi("31~")), vt220_only(slot(11))},
    {vt220_only(csi("19~")), vt220_only(slot(2)), vt220_only(csi("32~")), vt220_only(slot(12))},
    {vt220_only(csi("20~")), vt220_only(slot(3)), vt220_only(csi("33~")), vt220_only(slot(13))},
    {vt220_only(csi("21~")), vt220_only(slot(4)), vt220_only(csi("34~")), vt220_only(slot(14))},
};

// Returns a reference into the entry passed in, so callers may keep its address. A type other than
// VT220 or VT52 counts as VT100.
const Action& for_mode(const ByMode& by_mode)
{
    switch (settings.terminal) {
    case kVt220: return by_mode.vt220;
    case kVt52: return by_mode.vt52;
    default: return by_mode.vt100;
    }
}

// Everything a key sends goes out through these two, which keep it for the
// local echo.
void key_put_char(std::uint8_t byte)
{
    com_put_char(byte);
    const char echoed = char(byte);
    echo_sent({&echoed, 1});
}

void key_put_string(const char* bytes)
{
    com_put_string(bytes);
    echo_sent(bytes);
}

// One string with one write, one byte with one byte write.
void send_bytes(const char* bytes)
{
    if (bytes[0] != '\0' && bytes[1] == '\0')
        key_put_char(std::uint8_t(bytes[0]));
    else if (bytes[0] != '\0')
        key_put_string(bytes);
}

void send_prefixed(const char* prefix, const char* rest)
{
    char sequence[16];
    std::strcpy(sequence, prefix);
    std::strcat(sequence, rest);
    key_put_string(sequence);
}

void send_keypad(std::uint8_t plain, const char* app)
{
    if (!term.keypad_app)
        key_put_char(plain);
    else if (settings.terminal == kVt52)
        send_prefixed("\x1b?", app);
    else
        send_prefixed(replies.ss3_prefix, app);
}

void send_user_key(int k)
{
    const auto* definition = reinterpret_cast<const char*>(user_keys.udk_slots[k].definition);
    if (definition[0] != '\0')
        key_put_string(definition);
}

void perform(const Action& action, bool ctrl)
{
    switch (action.kind) {
    case Send::nothing: break;
    case Send::text: send_bytes(action.text); break;
    case Send::csi: send_prefixed(replies.csi_prefix, action.text); break;
    case Send::ss3: send_prefixed(replies.ss3_prefix, action.text); break;
    case Send::cursor:
        send_prefixed(term.cursor_keys_app ? replies.ss3_prefix : replies.csi_prefix, action.text);
        break;
    case Send::keypad: send_keypad(action.value, action.text); break;
    case Send::keypad_enter: send_keypad(settings.enter, action.text); break;
    case Send::backspace:
        if (ctrl)
            key_put_char(settings.backsp == kBs ? kDel : kBs);
        else
            key_put_char(settings.backsp);
        break;
    case Send::newline:
        if (term.newline_mode)
            key_put_string("\r\n");
        else
            key_put_char(kCr);
        break;
    case Send::user_key: send_user_key(action.value); break;
    case Send::line_break: com_send_break(); break;
    }
}

const Action* function_key_action(const KeyEvent& k)
{
    if (k.vk < VK_F1 || k.vk > VK_F10)
        return nullptr;
    // The index is the distance from VK_F1, so the rows must stay in key order; the range check
    // above keeps it within 0 to 9.
    const FunctionKey& key = kFunctionKeys[k.vk - VK_F1];
    const bool shift = k.flags & KC_SHIFT;
    const bool ctrl = k.flags & KC_CTRL;
    // Both modifiers together are tested first, since the test for Shift alone would match them
    // too.
    if (shift && ctrl)
        return &for_mode(key.ctrl_shift);
    if (shift)
        return &for_mode(key.shift);
    return &for_mode(ctrl ? key.ctrl : key.alone);
}

const Action* key_action(const KeyEvent& k)
{
    for (const PlainKey& key : kPlainKeys)
        if (key.vk == k.vk)
            return &key.action;
    for (const CursorKey& key : kCursorKeys) {
        if (key.vk != k.vk)
            continue;
        const bool as_keypad = (k.flags & KC_CHAR) || (key.shift_is_keypad && (k.flags & KC_SHIFT));
        if (as_keypad)
            return &key.as_keypad;
        const Action& by_position = for_mode(key.action);
        // A VT220 key in this mode, named by what the PC key says.
        if (settings.editkeys == kEditKeysByName && key.by_name.kind != Send::nothing &&
            by_position.kind != Send::nothing)
            return &key.by_name;
        return &by_position;
    }
    return function_key_action(k);
}

}  // namespace

void send_key_char(std::uint8_t byte)
{
    if (com.open_port != 0)
        key_put_char(byte);
}

bool send_typed_char(char32_t ch)
{
    std::uint8_t bytes[4];
    const int n = typed_bytes(ch, bytes);
    for (int i = 0; i < n; ++i)
        send_key_char(bytes[i]);
    return n > 0;
}

void send_key_bytes(std::string_view bytes)
{
    if (com.open_port == 0 || bytes.empty())
        return;
    com_write(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
    echo_sent(bytes);
}

void send_enter()
{
    if (com.open_port == 0)
        return;
    if (term.newline_mode)
        key_put_string("\r\n");
    else
        key_put_char(settings.enter);
}

void translate_key(Hwnd, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (com.open_port == 0)
        return;
    KeyEvent k = key_event(mp1, mp2);
    if (msg == WM_HELP) {
        k.flags |= KC_VIRTUALKEY;
        k.vk = VK_F1;
    }
    switch (k.scan) {
    case kScanScrollLock:
        // A state of the window, not a loop of its own: whatever loop runs
        // goes on, and the window ends the hold at the next press.
        keyboard.screen_hold = true;
        return;
    case kScanKeypadMinus: perform(kKeypadMinus, false); return;
    case kScanKeypadPlus: perform(kKeypadPlus, false); return;
    case kScanF11:
        k.flags |= KC_VIRTUALKEY;
        k.vk = VK_F10;
        break;
    }
    if (!(k.flags & KC_VIRTUALKEY)) {
        // A character the host has no byte for goes nowhere, audibly.
        if ((k.flags & KC_CHAR) && !send_typed_char(k.ch))
            ws_alarm(Alarm::error);
        return;
    }
    if (const Action* action = key_action(k))
        perform(*action, k.flags & KC_CTRL);
}

}  // namespace zem
