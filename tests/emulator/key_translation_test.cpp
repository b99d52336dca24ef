/*
 * Presses keys on an open simulated line and compares the bytes or break that come out with
 * tables. Each table row gives one key event and its expected output, in some tables one output
 * for each state the host can leave the terminal in. start() builds such a state from a reset
 * terminal by feeding host input, and sent_by() then translates one key and returns what it alone
 * put on the line. The separate tests at the end cover empty and cut-off user keys, a closed port,
 * single bytes and Scroll Lock.
 */
#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "emulator/key_translation.h"
#include "emulator/user_keys.h"
#include "screen_case.h"
#include "shell/ws.h"
#include "shell/ws_headless.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// The introducers are kept apart from the text after them, since a hex escape takes every hex
// digit that follows: "\x9b23~" would not be the byte 0x9B and "23~".
const std::string E = "\033";
const std::string C = "\033[";
const std::string S = "\033O";
// The one-byte forms are the second byte of the ESC form plus 0x40: "[" is 0x5B and gives 0x9B,
// "O" is 0x4F and gives 0x8F.
const std::string C8 = "\x9b";
const std::string S8 = "\x8f";
// A break is a state of the line and no byte, so it needs a marker to appear in an expected
// string.
const std::string kBreak = "<break>";

// Key events as the platform delivers them.
KeyEvent vkey(std::uint16_t vk, std::uint16_t mods = 0)
{
    // The flags combine to an int, which braces would refuse to narrow without the cast.
    return {std::uint16_t(KC_VIRTUALKEY | mods), 1, 0, 0, vk};
}
KeyEvent vkey_char(std::uint16_t vk, std::uint8_t ch, std::uint16_t mods = 0)
{
    // Both flags are set, so the translation can go by the key or by its character. Keypad 8 with
    // Num Lock is VK_UP together with '8'.
    return {std::uint16_t(KC_CHAR | KC_VIRTUALKEY | mods), 1, 0, ch, vk};
}
KeyEvent character(std::uint8_t ch, std::uint16_t mods = 0)
{
    return {std::uint16_t(KC_CHAR | mods), 1, 0, ch, 0};
}
KeyEvent scan_char(std::uint8_t scan, std::uint8_t ch)
{
    // For keypad keys that have no virtual key: only the scan code tells keypad minus from the
    // main one.
    return {std::uint16_t(KC_CHAR | KC_SCANCODE), 1, scan, ch, 0};
}
// n runs from 1 to 12; any other number would read outside the scan table.
KeyEvent fkey(int n, std::uint16_t mods = 0)
{
    KeyEvent k = vkey(std::uint16_t(VK_F1 + n - 1), mods);
    // A table, because the codes of F11 and F12 do not follow on from that of F10.
    const std::uint8_t scans[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
    k.scan = scans[n - 1];
    k.flags |= KC_SCANCODE;
    return k;
}
// Needs the scan code as well as the virtual key: a table row below shows that the virtual key
// alone does nothing.
const KeyEvent kScrollLock = {KC_VIRTUALKEY | KC_SCANCODE, 1, 0x46, 0, VK_SCRLLOCK};

void open_line()
{
    com.device_specs[0] = "mem:";
    // A failed ASSERT leaves only this function, so the calling test would go on with a closed
    // port.
    ASSERT_EQ(com_open(kNoWindow), 1);
}

// What one key message puts on the line, a break shown as kBreak.
std::string sent_by(const KeyEvent& k, std::uint32_t msg = WM_CHAR, Hwnd window = kNoWindow)
{
    // Drops what earlier keys and the host input of start() put on the line, so the result belongs
    // to this key alone.
    mem_line.from_terminal.clear();
    // The count runs on from key to key, so only a change during this call means a break.
    const int breaks = mem_line.breaks;
    translate_key(window, msg, key_mp1(k), key_mp2(k));
    std::string sent = mem_line.from_terminal;
    if (mem_line.breaks != breaks)
        sent += kBreak;
    return sent;
}

class KeyTranslationTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        clock_state.simulated = true;  // the break's quarter second
    }
    // A fresh terminal of the type, on an open line, after the host input.
    void start(std::int16_t terminal, const std::string& input)
    {
        // The order matters: the reset comes first because it would undo the rest, and the
        // terminal type is set before feed() because it decides how the input is read.
        reset_all();
        clock_state.simulated = true;
        settings.terminal = terminal;
        open_line();
        feed(input);
    }
};

// Where the host has left the terminal; every table row is tried in each.
struct Setup {
    const char* name;
    std::int16_t terminal;
    const char* input;
};

// The length of each list of expected output as well. A setup added to kModes needs a value in
// arrow(), editing(), keypad(), always() and the rows written out in full; one left out would
// become an empty string and read as "sends nothing".
constexpr std::size_t kModeSetups = 8;
// The position here is the index into ModeKeyCase::sent, so reordering the setups changes the
// meaning of every row. In the last one the switch to VT52 comes at the end, because VT52 mode
// does not understand the CSI sequence before it.
const Setup kModes[kModeSetups] = {
    {"VT220", kVt220, ""},
    {"VT220 application cursor keys", kVt220, "\033[?1h"},
    {"VT220 application keypad", kVt220, "\033="},
    {"VT220 8-bit, both application modes", kVt220, "\033 G\033[?1h\033="},
    {"VT100", kVt100, ""},
    {"VT100 both application modes", kVt100, "\033[?1h\033="},
    {"VT52", kVt52, ""},
    {"VT52 both application modes", kVt220, "\033[?1h\033=\033[?2l"},
};

struct ModeKeyCase {
    std::string name;
    KeyEvent key;
    std::array<std::string, kModeSetups> sent;  // in the order of kModes
    // Last, so that rows for the default setting can leave it out.
    std::int16_t editkeys = kEditKeysByName;
};

// GoogleTest finds this by the argument's namespace and prints the name in a failure; otherwise it
// would dump the bytes of the struct.
void PrintTo(const ModeKeyCase& c, std::ostream* out)
{
    *out << c.name;
}

// An arrow: CSI or SS3 by the cursor-key mode, ESC in VT52 mode.
std::array<std::string, kModeSetups> arrow(const std::string& f)
{
    // Up with application cursor keys is ESC O A, or 0x8F A with 8-bit controls. In VT52 mode it
    // is ESC A whatever the cursor-key mode.
    return {C + f, S + f, C + f, S8 + f, C + f, S + f, E + f, E + f};
}
// An editing key: VT220 mode only.
std::array<std::string, kModeSetups> editing(const std::string& tail)
{
    return {C + tail, C + tail, C + tail, C8 + tail, "", "", "", ""};
}
// A keypad key: itself, or SS3 x (ESC ? x in VT52 mode) with the application keypad.
std::array<std::string, kModeSetups> keypad(const std::string& plain, const std::string& x)
{
    // The application cursor-key mode alone leaves the keypad as it is, hence "plain" in the
    // second place. Keypad 8 is "8" there, ESC O x in the third, 0x8F x in the fourth and ESC ? x
    // in the last.
    return {plain, plain, S + x, S8 + x, plain, S + x, plain, E + "?" + x};
}
std::array<std::string, kModeSetups> always(const std::string& sent)
{
    return {sent, sent, sent, sent, sent, sent, sent, sent};
}

// Shift turns an arrow or a paging key into the keypad digit in its place, but leaves Insert and
// Delete as they are. The same digits with Num Lock come as the virtual key plus a character and
// must give the same result. Keypad 5 comes as a bare character, so it cannot follow the
// application keypad. By name Home sends 1~, by position 2~, the code of the VT220 key found
// there.
const std::vector<ModeKeyCase> kCursorKeyCases = {
    {"Up", vkey(VK_UP), arrow("A")},
    {"Down", vkey(VK_DOWN), arrow("B")},
    {"Right", vkey(VK_RIGHT), arrow("C")},
    {"Left", vkey(VK_LEFT), arrow("D")},
    // By name, as xterm's VT220 keyboard sends them.
    {"Home", vkey(VK_HOME), editing("1~")},
    {"Page Up", vkey(VK_PAGEUP), editing("5~")},
    {"End", vkey(VK_END), editing("4~")},
    {"Page Down", vkey(VK_PAGEDOWN), editing("6~")},
    {"Insert", vkey(VK_INSERT), editing("2~")},
    {"Delete", vkey(VK_DELETE), editing("3~")},
    // By position: the VT220 editing key in the same place.
    {"Home by position", vkey(VK_HOME), editing("2~"), kEditKeysByPosition},
    {"Page Up by position", vkey(VK_PAGEUP), editing("3~"), kEditKeysByPosition},
    {"End by position", vkey(VK_END), editing("5~"), kEditKeysByPosition},
    {"Page Down by position", vkey(VK_PAGEDOWN), editing("6~"), kEditKeysByPosition},
    {"Insert by position", vkey(VK_INSERT), editing("1~"), kEditKeysByPosition},
    {"Delete by position", vkey(VK_DELETE), editing("4~"), kEditKeysByPosition},
    {"Ctrl Up", vkey(VK_UP, KC_CTRL), arrow("A")},
    {"Shift Insert is still Insert", vkey(VK_INSERT, KC_SHIFT), editing("2~")},
    {"Shift Delete is still Delete", vkey(VK_DELETE, KC_SHIFT), editing("3~")},

    {"Shift Up is keypad 8", vkey(VK_UP, KC_SHIFT), keypad("8", "x")},
    {"Shift Down is keypad 2", vkey(VK_DOWN, KC_SHIFT), keypad("2", "r")},
    {"Shift Right is keypad 6", vkey(VK_RIGHT, KC_SHIFT), keypad("6", "v")},
    {"Shift Left is keypad 4", vkey(VK_LEFT, KC_SHIFT), keypad("4", "t")},
    {"Shift Home is keypad 7", vkey(VK_HOME, KC_SHIFT), keypad("7", "w")},
    {"Shift Page Up is keypad 9", vkey(VK_PAGEUP, KC_SHIFT), keypad("9", "y")},
    {"Shift End is keypad 1", vkey(VK_END, KC_SHIFT), keypad("1", "q")},
    {"Shift Page Down is keypad 3", vkey(VK_PAGEDOWN, KC_SHIFT), keypad("3", "s")},

    {"Keypad 8 with Num Lock", vkey_char(VK_UP, '8'), keypad("8", "x")},
    {"Keypad 2 with Num Lock", vkey_char(VK_DOWN, '2'), keypad("2", "r")},
    {"Keypad 6 with Num Lock", vkey_char(VK_RIGHT, '6'), keypad("6", "v")},
    {"Keypad 4 with Num Lock", vkey_char(VK_LEFT, '4'), keypad("4", "t")},
    {"Keypad 7 with Num Lock", vkey_char(VK_HOME, '7'), keypad("7", "w")},
    {"Keypad 9 with Num Lock", vkey_char(VK_PAGEUP, '9'), keypad("9", "y")},
    {"Keypad 1 with Num Lock", vkey_char(VK_END, '1'), keypad("1", "q")},
    {"Keypad 3 with Num Lock", vkey_char(VK_PAGEDOWN, '3'), keypad("3", "s")},
    {"Keypad 0 with Num Lock", vkey_char(VK_INSERT, '0'), keypad("0", "p")},
    {"Keypad period with Num Lock", vkey_char(VK_DELETE, '.'), keypad(".", "n")},
    {"Keypad 5 has no virtual key and comes as its character", character('5'), always("5")},
    {"Keypad minus", scan_char(0x4A, '-'), keypad("-", "m")},
    {"Keypad plus sends a comma", scan_char(0x4E, '+'), keypad(",", "l")},
    {"Keypad Enter", vkey_char(VK_ENTER, 13), keypad("\r", "M")},

    {"Backspace sends the backsp setting", vkey_char(VK_BACKSPACE, 8), always("\x7f")},
    {"Ctrl Backspace sends the other one", vkey_char(VK_BACKSPACE, 8, KC_CTRL), always("\b")},
    {"Tab", vkey_char(VK_TAB, 9), always("\t")},
    {"Main Enter", vkey_char(VK_NEWLINE, 13), always("\r")},
    {"Esc", vkey_char(VK_ESC, 27), always(E)},
    {"Space", vkey_char(VK_SPACE, ' '), always(" ")},
    {"Ctrl Space", vkey_char(VK_SPACE, ' ', KC_CTRL), always(" ")},
    {"A character", character('a'), always("a")},
    {"An accented letter goes as 8-bit text in VT220 mode only", character(0xE9),
     {"\xe9", "\xe9", "\xe9", "\xe9", "", "", "", ""}},
    {"Ctrl 2 sends the character", character('2', KC_CTRL), always("2")},
    {"Shift Tab sends nothing", vkey(VK_BACKTAB, KC_SHIFT), always("")},
    {"Num Lock sends nothing", vkey(VK_NUMLOCK), always("")},
    {"Scroll Lock without its scan code sends nothing", vkey(VK_SCRLLOCK), always("")},
    {"Shift alone sends nothing", vkey(VK_SHIFT, KC_SHIFT), always("")},
};

class CursorAndKeypadCase : public KeyTranslationTest, public ::testing::WithParamInterface<ModeKeyCase> {};

TEST_P(CursorAndKeypadCase, SendsWhatTheModeSays)
{
    const ModeKeyCase& c = GetParam();
    for (std::size_t m = 0; m < kModeSetups; ++m) {
        // One test covers all eight setups; the trace puts the name of the failing one in the
        // message.
        SCOPED_TRACE(kModes[m].name);
        start(kModes[m].terminal, kModes[m].input);
        // Set after start(), whose reset would put the default back.
        settings.editkeys = c.editkeys;
        EXPECT_EQ(sent_by(c.key), c.sent[m]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CursorAndKeypadCase, ::testing::ValuesIn(kCursorKeyCases),
                         [](const auto& info) { return test_name(info.param.name); });

// The settings and modes the plain keys read besides the terminal type.
struct SettingCase {
    std::string name;
    std::uint8_t enter;
    std::uint8_t backsp;
    std::string input;
    KeyEvent key;
    std::string sent;
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

// The numbers are the bytes themselves: 13 is CR, 10 LF, 8 BS and 127 DEL. Newline mode adds an LF
// to the main Enter only; the keypad Enter follows the enter setting until the application keypad
// replaces it with ESC O M. Ctrl swaps the two Backspace codes, whichever of them is set.
const std::vector<SettingCase> kSettingCases = {
    {"Main Enter in newline mode sends CR LF", 13, 127, "\033[20h", vkey_char(VK_NEWLINE, 13), "\r\n"},
    {"Main Enter after newline mode ends sends CR", 13, 127, "\033[20h\033[20l", vkey_char(VK_NEWLINE, 13), "\r"},
    {"Keypad Enter sends LF when enter is 10", 10, 127, "", vkey_char(VK_ENTER, 13), "\n"},
    {"Keypad Enter ignores newline mode", 10, 127, "\033[20h", vkey_char(VK_ENTER, 13), "\n"},
    {"Keypad Enter with the application keypad ignores the setting", 10, 127, "\033=", vkey_char(VK_ENTER, 13),
     S + "M"},
    {"Backspace sends BS when backsp is 8", 13, 8, "", vkey_char(VK_BACKSPACE, 8), "\b"},
    {"Ctrl Backspace then sends DEL", 13, 8, "", vkey_char(VK_BACKSPACE, 8, KC_CTRL), "\x7f"},
};

class KeySettingCase : public KeyTranslationTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(KeySettingCase, SendsWhatTheSettingSays)
{
    const SettingCase& c = GetParam();
    start(kVt220, c.input);
    // Set after start(), because its reset would undo them.
    settings.enter = c.enter;
    settings.backsp = c.backsp;
    EXPECT_EQ(sent_by(c.key), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Table, KeySettingCase, ::testing::ValuesIn(kSettingCases),
                         [](const auto& info) { return test_name(info.param.name); });

std::string hex(const std::string& bytes)
{
    std::string text;
    // Two digits and the terminating zero.
    char pair[3];
    // Unsigned, since a negative char would be widened and print as more than two digits.
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

// Every user key loaded with its key number in angle brackets, "<17>" to "<34>".
std::string load_every_user_key()
{
    std::string body = "1;1|";
    // Each entry is the key number, a slash and the text in hex: key 17 gives "17/3C31373E;",
    // which is "<17>". Every key thus sends its own number, and a key that uses the wrong slot
    // shows which one it took.
    for (const UserKeySlot& slot : user_keys.udk_slots)
        body += std::to_string(slot.key_number) + "/" + hex("<" + std::to_string(slot.key_number) + ">") + ";";
    return "\033P" + body + "\033\\";
}

// As with kModeSetups, the names, the inputs and each row's expected output go by the same index.
constexpr std::size_t kTypeSetups = 4;
const char* const kTypeNames[kTypeSetups] = {"VT220", "VT220 8-bit", "VT100", "VT52"};
// Each starts in VT220 mode, where the host can load the keys.
const char* const kTypeInputs[kTypeSetups] = {"", "\033 G", "\033[61\"p", "\033[?2l"};

struct FunctionKeyCase {
    std::string name;
    KeyEvent key;
    std::array<std::string, kTypeSetups> sent;  // VT220, VT220 8-bit, VT100, VT52
    // Last, so that only the rows for a help request need to give it.
    std::uint32_t msg = WM_CHAR;
};

void PrintTo(const FunctionKeyCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr std::uint16_t kShiftCtrl = KC_SHIFT | KC_CTRL;

std::array<std::string, kTypeSetups> pf(const std::string& f)
{
    // In VT52 mode the letter follows ESC directly: F1 is ESC P there and ESC O P in the VT220 and
    // VT100 setups.
    return {S + f, S8 + f, S + f, E + f};
}
std::array<std::string, kTypeSetups> vt220_csi(const std::string& tail)
{
    // The two empty strings are VT100 and VT52, where these keys send nothing.
    return {C + tail, C8 + tail, "", ""};
}
std::array<std::string, kTypeSetups> vt220_key(const std::string& number)
{
    // The text that load_every_user_key() gave the key, without any introducer, so it is the same
    // with 8-bit controls.
    const std::string key = "<" + number + ">";
    return {key, key, "", ""};
}

// Shift moves a key to a second set: F1 to F5 become 23~ to 26~ and 28~, F6 to F10 become 29~ and
// 31~ to 34~. Ctrl sends the user key of the same number, except on F1 to F5, which have one only
// with Ctrl and Shift. In VT100 mode Shift F1 to F3 send ESC, BS and LF. F1 can also arrive as
// WM_HELP with no key code, and has to act like the key itself.
const std::vector<FunctionKeyCase> kFunctionKeyCases = {
    {"F1", fkey(1), pf("P")},
    {"Ctrl F1", fkey(1, KC_CTRL), pf("P")},
    {"Shift F1", fkey(1, KC_SHIFT), {C + "23~", C8 + "23~", E, ""}},
    {"Ctrl Shift F1", fkey(1, kShiftCtrl), {"<23>", "<23>", E, ""}},
    {"Help request", {KC_VIRTUALKEY, 1, 0, 0, 0}, pf("P"), WM_HELP},
    {"Help request with Shift", {KC_VIRTUALKEY | KC_SHIFT, 1, 0, 0, 0}, {C + "23~", C8 + "23~", E, ""}, WM_HELP},
    {"F2", fkey(2), pf("Q")},
    {"Ctrl F2", fkey(2, KC_CTRL), pf("Q")},
    {"Shift F2", fkey(2, KC_SHIFT), {C + "24~", C8 + "24~", "\b", ""}},
    {"Ctrl Shift F2", fkey(2, kShiftCtrl), {"<24>", "<24>", "\b", ""}},
    {"F3", fkey(3), pf("R")},
    {"Ctrl F3", fkey(3, KC_CTRL), pf("R")},
    {"Shift F3", fkey(3, KC_SHIFT), {C + "25~", C8 + "25~", "\n", ""}},
    {"Ctrl Shift F3", fkey(3, kShiftCtrl), {"<25>", "<25>", "\n", ""}},
    {"F4", fkey(4), pf("S")},
    {"Ctrl F4", fkey(4, KC_CTRL), pf("S")},
    {"Shift F4", fkey(4, KC_SHIFT), {C + "26~", C8 + "26~", S + "S", E + "S"}},
    {"Ctrl Shift F4", fkey(4, kShiftCtrl), {"<26>", "<26>", S + "S", E + "S"}},
    {"F5", fkey(5), {kBreak, kBreak, kBreak, kBreak}},
    {"Ctrl F5", fkey(5, KC_CTRL), {kBreak, kBreak, kBreak, kBreak}},
    {"Shift F5", fkey(5, KC_SHIFT), {C + "28~", C8 + "28~", kBreak, kBreak}},
    {"Ctrl Shift F5", fkey(5, kShiftCtrl), {"<28>", "<28>", kBreak, kBreak}},
    {"F6", fkey(6), vt220_csi("17~")},
    {"Ctrl F6", fkey(6, KC_CTRL), vt220_key("17")},
    {"Shift F6", fkey(6, KC_SHIFT), vt220_csi("29~")},
    {"Ctrl Shift F6", fkey(6, kShiftCtrl), vt220_key("29")},
    {"F7", fkey(7), vt220_csi("18~")},
    {"Ctrl F7", fkey(7, KC_CTRL), vt220_key("18")},
    {"Shift F7", fkey(7, KC_SHIFT), vt220_csi("31~")},
    {"Ctrl Shift F7", fkey(7, kShiftCtrl), vt220_key("31")},
    {"F8", fkey(8), vt220_csi("19~")},
    {"Ctrl F8", fkey(8, KC_CTRL), vt220_key("19")},
    {"Shift F8", fkey(8, KC_SHIFT), vt220_csi("32~")},
    {"Ctrl Shift F8", fkey(8, kShiftCtrl), vt220_key("32")},
    {"F9", fkey(9), vt220_csi("20~")},
    {"Ctrl F9", fkey(9, KC_CTRL), vt220_key("20")},
    {"Shift F9", fkey(9, KC_SHIFT), vt220_csi("33~")},
    {"Ctrl Shift F9", fkey(9, kShiftCtrl), vt220_key("33")},
    {"F10", fkey(10), vt220_csi("21~")},
    {"Ctrl F10", fkey(10, KC_CTRL), vt220_key("21")},
    {"Shift F10", fkey(10, KC_SHIFT), vt220_csi("34~")},
    {"Ctrl Shift F10", fkey(10, kShiftCtrl), vt220_key("34")},
    {"F11 acts as F10", fkey(11), vt220_csi("21~")},
    {"Ctrl F11", fkey(11, KC_CTRL), vt220_key("21")},
    {"Shift F11", fkey(11, KC_SHIFT), vt220_csi("34~")},
    {"Ctrl Shift F11", fkey(11, kShiftCtrl), vt220_key("34")},
    {"F12 sends nothing", fkey(12), {"", "", "", ""}},
    {"Shift F12 sends nothing", fkey(12, KC_SHIFT), {"", "", "", ""}},
};

class FunctionKeyRow : public KeyTranslationTest, public ::testing::WithParamInterface<FunctionKeyCase> {};

TEST_P(FunctionKeyRow, SendsWhatTheTerminalTypeSays)
{
    const FunctionKeyCase& c = GetParam();
    for (std::size_t t = 0; t < kTypeSetups; ++t) {
        SCOPED_TRACE(kTypeNames[t]);
        // The keys are loaded before the switch of type, so the VT100 and VT52 columns show that
        // loaded keys stay silent there.
        start(kVt220, load_every_user_key() + kTypeInputs[t]);
        EXPECT_EQ(sent_by(c.key, c.msg), c.sent[t]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionKeyRow, ::testing::ValuesIn(kFunctionKeyCases),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(KeyTranslationTest, EmptyUserKeysSendNothing)
{
    // Loads key 18 alone, with the hex 41 for "A". That is Ctrl F7, so the other keys find an
    // empty slot and must not fall back to another sequence.
    start(kVt220, "\033P1;1|18/41\033\\");
    // Goes to 11 because F11 shares the user key of F10.
    for (int n = 6; n <= 11; ++n)
        EXPECT_EQ(sent_by(fkey(n, KC_CTRL)), n == 7 ? "A" : "") << "Ctrl F" << n;
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(sent_by(fkey(n, kShiftCtrl)), "") << "Ctrl Shift F" << n;
}

TEST_F(KeyTranslationTest, UserKeyIsSentUpToItsFirstZeroByte)
{
    // The hex stands for "A", a zero byte and "B"; what follows the zero is not sent. It is split
    // only to show the three bytes.
    start(kVt220, "\033P1;1|17/41" "00" "42\033\\");
    EXPECT_EQ(sent_by(fkey(6, KC_CTRL)), "A");
}

TEST_F(KeyTranslationTest, WithoutAnOpenPortNothingIsSentOrShown)
{
    // One key for each way out: a character, an arrow, Enter, a keypad key, the break, a function
    // key and Scroll Lock. No start() comes before, so no port is open.
    const KeyEvent keys[] = {character('a'), vkey(VK_UP), vkey_char(VK_NEWLINE, 13), scan_char(0x4A, '-'),
                             fkey(5), fkey(6), kScrollLock};
    for (const KeyEvent& k : keys)
        translate_key(kNoWindow, WM_CHAR, key_mp1(k), key_mp2(k));
    translate_key(kNoWindow, WM_HELP, key_mp1(vkey(0)), 0);
    send_key_char('x');
    // No key may open the port by itself either.
    EXPECT_EQ(mem_line.opens, 0);
    EXPECT_EQ(mem_line.breaks, 0);
    EXPECT_TRUE(headless_ws.boxes.empty());
    // Scroll Lock must not start a hold when there is no line to hold.
    EXPECT_FALSE(keyboard.screen_hold);
}

TEST_F(KeyTranslationTest, SendKeyCharWritesOneByte)
{
    start(kVt220, "");
    send_key_char(0);
    send_key_char(0x9B);
    // The length is given because the text begins with a zero byte and would otherwise be empty.
    EXPECT_EQ(mem_line.from_terminal, std::string("\0\x9b", 2));
}

// The terminal window and another window, each recording what reaches it.
std::vector<QueuedMessage> delivered;

MResult recording_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    delivered.push_back({window, msg, mp1, mp2});
    return 0;
}

// Scroll Lock starts the hold and returns: no loop of its own waits for the
// key that ends it, so the loop that runs (the main loop, a wait for room to
// transmit, a tool's pump) goes on with what is queued, in order.
TEST_F(KeyTranslationTest, ScrollLockHoldsAndLeavesTheQueueToTheLoopThatRuns)
{
    // Without an open port Scroll Lock would not start the hold, as the test above shows.
    open_line();
    const Hwnd terminal = create_test_window(recording_proc);
    const Hwnd other = create_test_window(recording_proc);
    // The same key being let go, which is what a loop waiting inside the translation would look
    // for.
    KeyEvent release = kScrollLock;
    release.flags |= KC_KEYUP;
    const KeyEvent x = character('x');
    // Messages that such a loop could swallow or run too early: a timer, a key for another window,
    // the release itself and the request to quit.
    const std::vector<QueuedMessage> queued = {
        {terminal, WM_TIMER, 1, 0},
        {other, WM_CHAR, key_mp1(x), key_mp2(x)},
        {terminal, WM_CHAR, key_mp1(release), key_mp2(release)},
        {kNoWindow, WM_QUIT, 0, 0},
    };
    for (const QueuedMessage& m : queued)
        ws_post_msg(m.window, m.msg, m.mp1, m.mp2);
    // Drops anything the windows were sent while they were set up, so the check below sees only
    // what translate_key() causes.
    delivered.clear();

    EXPECT_EQ(sent_by(kScrollLock, WM_CHAR, terminal), "");

    EXPECT_TRUE(keyboard.screen_hold);
    // A message handed to a window during the call would have been recorded here.
    EXPECT_TRUE(delivered.empty());
    for (const QueuedMessage& want : queued) {
        QueuedMessage got;
        // Passing true takes the message off the queue, so each pass sees the next one and the
        // order is checked as well.
        ASSERT_TRUE(ws_peek_msg(got, kNoWindow, true));
        EXPECT_EQ(std::tie(got.window, got.msg, got.mp1), std::tie(want.window, want.msg, want.mp1));
    }
}

}  // namespace
}  // namespace zem::test
