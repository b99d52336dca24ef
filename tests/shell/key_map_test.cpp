/*
 * Follows a key through the three steps of the key map: parse_key_name() reads a name into a
 * PhysicalKey, key_message() makes the window message for it, and key_command() tells whether that
 * message is a command of the terminal window. Most of the expectations stand in tables, with
 * names as input where a name can express the key and a hand-built PhysicalKey where it cannot.
 * The named keys also go through the packing into two message parameters and back. The tests build
 * their own keys and do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "shell/key_map.h"
#include "shell/menu_commands.h"
#include "shell/ws.h"

namespace zem {
namespace {

// What key_message() should give. A zero ch, vk or scan means the key has none: a plain letter has
// only ch, an arrow only vk and scan. The repeat count is checked apart from it.
struct Expected {
    std::uint32_t msg;
    std::uint16_t flags;
    std::uint16_t ch;
    std::uint16_t vk;
    std::uint8_t scan;
};

constexpr std::uint16_t kChar = KC_CHAR;
constexpr std::uint16_t kScan = KC_SCANCODE;
// Keys that carry a character, a virtual key and a scan code at once, such as Tab or a keypad
// digit. The scan code flag is included although the name leaves it out.
constexpr std::uint16_t kCharVk = KC_CHAR | KC_VIRTUALKEY | KC_SCANCODE;
// Keys that type nothing, such as arrows and function keys.
constexpr std::uint16_t kVkScan = KC_VIRTUALKEY | KC_SCANCODE;

struct NamedKeyCase {
    std::string name;
    Expected message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedKeyCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const NamedKeyCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

// Some rows differ in one point only. "up" and "kp8" share VK_UP and 0x48, but kp8 adds KC_CHAR
// and '8'; the two Enter keys share 13 and 0x1C and differ in vk; Shift turns Tab into VK_BACKTAB
// and takes its character away. 'A' carries KC_SHIFT but '@' does not. F1 alone comes as WM_HELP.
// Function keys count from VK_F1, so f6 is VK_F1 + 5, while their scan codes jump from 0x44 at f10
// to 0x57 at f11.
const std::vector<NamedKeyCase> kNamedKeys = {
    {"a", {WM_CHAR, kChar, 'a', 0, 0}},
    {"A", {WM_CHAR, kChar | KC_SHIFT, 'A', 0, 0}},
    {"2", {WM_CHAR, kChar, '2', 0, 0}},
    {"@", {WM_CHAR, kChar, '@', 0, 0}},
    {"[", {WM_CHAR, kChar, '[', 0, 0}},
    {"+", {WM_CHAR, kChar, '+', 0, 0}},
    {"ctrl+a", {WM_CHAR, kChar | KC_CTRL, 'a', 0, 0}},
    {"ctrl++", {WM_CHAR, kChar | KC_CTRL, '+', 0, 0}},
    {"shift+ctrl+A", {WM_CHAR, kChar | KC_SHIFT | KC_CTRL, 'A', 0, 0}},
    {"ctrl+shift+f6", {WM_CHAR, kVkScan | KC_SHIFT | KC_CTRL, 0, VK_F1 + 5, 0x40}},
    {"up", {WM_CHAR, kVkScan, 0, VK_UP, 0x48}},
    {"down", {WM_CHAR, kVkScan, 0, VK_DOWN, 0x50}},
    {"left", {WM_CHAR, kVkScan, 0, VK_LEFT, 0x4B}},
    {"right", {WM_CHAR, kVkScan, 0, VK_RIGHT, 0x4D}},
    {"home", {WM_CHAR, kVkScan, 0, VK_HOME, 0x47}},
    {"end", {WM_CHAR, kVkScan, 0, VK_END, 0x4F}},
    {"pgup", {WM_CHAR, kVkScan, 0, VK_PAGEUP, 0x49}},
    {"pgdn", {WM_CHAR, kVkScan, 0, VK_PAGEDOWN, 0x51}},
    {"ins", {WM_CHAR, kVkScan, 0, VK_INSERT, 0x52}},
    {"del", {WM_CHAR, kVkScan, 0, VK_DELETE, 0x53}},
    {"shift+up", {WM_CHAR, kVkScan | KC_SHIFT, 0, VK_UP, 0x48}},
    {"kp0", {WM_CHAR, kCharVk, '0', VK_INSERT, 0x52}},
    {"kp1", {WM_CHAR, kCharVk, '1', VK_END, 0x4F}},
    {"kp2", {WM_CHAR, kCharVk, '2', VK_DOWN, 0x50}},
    {"kp3", {WM_CHAR, kCharVk, '3', VK_PAGEDOWN, 0x51}},
    {"kp4", {WM_CHAR, kCharVk, '4', VK_LEFT, 0x4B}},
    {"kp5", {WM_CHAR, kChar | kScan, '5', 0, 0x4C}},
    {"kp6", {WM_CHAR, kCharVk, '6', VK_RIGHT, 0x4D}},
    {"kp7", {WM_CHAR, kCharVk, '7', VK_HOME, 0x47}},
    {"kp8", {WM_CHAR, kCharVk, '8', VK_UP, 0x48}},
    {"kp9", {WM_CHAR, kCharVk, '9', VK_PAGEUP, 0x49}},
    {"kpdot", {WM_CHAR, kCharVk, '.', VK_DELETE, 0x53}},
    {"kpminus", {WM_CHAR, kChar | kScan, '-', 0, 0x4A}},
    {"kpplus", {WM_CHAR, kChar | kScan, '+', 0, 0x4E}},
    {"kpenter", {WM_CHAR, kCharVk, 13, VK_ENTER, 0x1C}},
    {"enter", {WM_CHAR, kCharVk, 13, VK_NEWLINE, 0x1C}},
    {"backspace", {WM_CHAR, kCharVk, 8, VK_BACKSPACE, 0x0E}},
    {"ctrl+backspace", {WM_CHAR, kCharVk | KC_CTRL, 8, VK_BACKSPACE, 0x0E}},
    {"tab", {WM_CHAR, kCharVk, 9, VK_TAB, 0x0F}},
    {"shift+tab", {WM_CHAR, kVkScan | KC_SHIFT, 0, VK_BACKTAB, 0x0F}},
    {"esc", {WM_CHAR, kCharVk, 27, VK_ESC, 0x01}},
    {"space", {WM_CHAR, kCharVk, 32, VK_SPACE, 0x39}},
    {"f1", {WM_HELP, kVkScan, 0, VK_F1, 0x3B}},
    {"shift+f1", {WM_HELP, kVkScan | KC_SHIFT, 0, VK_F1, 0x3B}},
    {"f2", {WM_CHAR, kVkScan, 0, VK_F1 + 1, 0x3C}},
    {"f3", {WM_CHAR, kVkScan, 0, VK_F1 + 2, 0x3D}},
    {"f4", {WM_CHAR, kVkScan, 0, VK_F1 + 3, 0x3E}},
    {"f5", {WM_CHAR, kVkScan, 0, VK_F1 + 4, 0x3F}},
    {"f6", {WM_CHAR, kVkScan, 0, VK_F1 + 5, 0x40}},
    {"f7", {WM_CHAR, kVkScan, 0, VK_F1 + 6, 0x41}},
    {"f8", {WM_CHAR, kVkScan, 0, VK_F1 + 7, 0x42}},
    {"f9", {WM_CHAR, kVkScan, 0, VK_F1 + 8, 0x43}},
    {"f10", {WM_CHAR, kVkScan, 0, VK_F1 + 9, 0x44}},
    {"f11", {WM_CHAR, kVkScan, 0, VK_F1 + 10, 0x57}},
    {"f12", {WM_CHAR, kVkScan, 0, VK_F1 + 11, 0x58}},
    {"scrolllock", {WM_CHAR, kVkScan, 0, VK_SCRLLOCK, 0x46}},
};

void expect_message(const KeyMessage& got, const Expected& want)
{
    EXPECT_EQ(got.msg, want.msg);
    EXPECT_EQ(got.event.flags, want.flags);
    EXPECT_EQ(got.event.ch, want.ch);
    EXPECT_EQ(got.event.vk, want.vk);
    EXPECT_EQ(got.event.scan, want.scan);
    // A name cannot ask for a repeat, so the count must be 1.
    EXPECT_EQ(got.event.repeat, 1);
}

class NamedKey : public ::testing::TestWithParam<NamedKeyCase> {};

TEST_P(NamedKey, GivesTheKeyMessageOfAPcKeyboard)
{
    const NamedKeyCase& c = GetParam();
    PhysicalKey key;
    // Stops here on failure, as the key would not hold what the name says.
    ASSERT_TRUE(parse_key_name(c.name, key));
    const KeyMessage m = key_message(key);
    expect_message(m, c.message);
    // The message survives its trip through the message parameters.
    const KeyEvent back = key_event(key_mp1(m.event), key_mp2(m.event));
    // The four fields are compared with the event before packing, so a field cut short or mixed up
    // in the parameters shows here.
    EXPECT_EQ(back.flags, m.event.flags);
    EXPECT_EQ(back.scan, m.event.scan);
    EXPECT_EQ(back.ch, m.event.ch);
    EXPECT_EQ(back.vk, m.event.vk);
}

// GoogleTest takes only letters, digits and underscores in a test name, and names must be unique.
// Other characters become their code, so "ctrl+a" gives ctrl_43_a and "@" gives _64_; dropping
// them would leave "@", "[" and "+" all with an empty name.
INSTANTIATE_TEST_SUITE_P(Table, NamedKey, ::testing::ValuesIn(kNamedKeys), [](const auto& info) {
    std::string name;
    // unsigned, because isalnum() is undefined for negative values.
    for (unsigned char ch : info.param.name)
        name += std::isalnum(ch) ? std::string(1, char(ch)) : "_" + std::to_string(int(ch)) + "_";
    return name;
});

// What a key name cannot say: Num Lock off, releases, repeats.
struct PhysicalCase {
    std::string name;
    PhysicalKey key;
    Expected message;
    // Only the row about repeats sets this; the others expect one.
    std::uint8_t repeat = 1;
};

// A PhysicalKey given by name alone has Num Lock off, which turns keypad 8 into Up: no KC_CHAR and
// no '8', unlike "kp8" in the table above. Keypad 5 has no second meaning and keeps just its scan
// code. A release adds KC_KEYUP to the flags of the press, and F1, which is WM_HELP when pressed,
// is WM_CHAR when released.
const std::vector<PhysicalCase> kPhysicalKeys = {
    {"Keypad 8 without Num Lock is Up", {KeyName::kp8}, {WM_CHAR, kVkScan, 0, VK_UP, 0x48}},
    {"Keypad period without Num Lock is Delete", {KeyName::kp_dot}, {WM_CHAR, kVkScan, 0, VK_DELETE, 0x53}},
    {"Keypad 5 without Num Lock has only its scan code", {KeyName::kp5}, {WM_CHAR, kScan, 0, 0, 0x4C}},
    {"Keypad minus ignores Num Lock", {KeyName::kp_minus}, {WM_CHAR, kChar | kScan, '-', 0, 0x4A}},
    {"F1 released is a key message", {.name = KeyName::f1, .release = true},
     {WM_CHAR, kVkScan | KC_KEYUP, 0, VK_F1, 0x3B}},
    {"A released character", {.name = KeyName::character, .ch = 'q', .release = true},
     {WM_CHAR, kChar | KC_KEYUP, 'q', 0, 0}},
    {"Scroll Lock released", {.name = KeyName::scroll_lock, .release = true},
     {WM_CHAR, kVkScan | KC_KEYUP, 0, VK_SCRLLOCK, 0x46}},
    {"Repeats are kept", {.name = KeyName::character, .ch = 'z', .repeat = 3}, {WM_CHAR, kChar, 'z', 0, 0}, 3},
    {"No key gives no message", {KeyName::none}, {0, 0, 0, 0, 0}},
};

TEST(KeyMapMessage, DeliversWhatANameCannotSay)
{
    for (const PhysicalCase& c : kPhysicalKeys) {
        SCOPED_TRACE(c.name);
        const KeyMessage m = key_message(c.key);
        EXPECT_EQ(m.msg, c.message.msg);
        // Message 0 says there is nothing to send, so the event beside it is not looked at.
        if (m.msg == 0)
            continue;
        EXPECT_EQ(m.event.flags, c.message.flags);
        EXPECT_EQ(m.event.ch, c.message.ch);
        EXPECT_EQ(m.event.vk, c.message.vk);
        EXPECT_EQ(m.event.scan, c.message.scan);
        EXPECT_EQ(m.event.repeat, c.repeat);
    }
}

// The terminal window's own keys; everything else, the plain Ctrl letters
// above all, goes to the host.
TEST(KeyMapCommand, ClipboardKeysAndOnlyThem)
{
    // Command 0 means the key is not the window's own. "shift+ins" and "shift+kp0" both carry
    // VK_INSERT with Shift, but the second also has KC_CHAR and '0'; a test of the virtual key
    // alone would paste instead of typing the digit.
    const struct {
        const char* name;
        bool release;
        int command;
    } cases[] = {
        {"ctrl+shift+c", false, IDM_COPY},
        {"ctrl+C", false, IDM_COPY},  // the letter as Shift gives it
        {"ctrl+shift+v", false, IDM_PASTE},
        {"shift+ins", false, IDM_PASTE},
        {"ctrl+shift+c", true, 0},
        {"ctrl+c", false, 0},
        {"ctrl+v", false, 0},
        {"C", false, 0},
        {"ins", false, 0},
        {"ctrl+shift+ins", false, 0},
        {"shift+kp0", false, 0},  // Num Lock on: the digit
        {"ctrl+shift+f6", false, 0},
    };
    for (const auto& c : cases) {
        PhysicalKey key;
        ASSERT_TRUE(parse_key_name(c.name, key)) << c.name;
        // Set after the parse, since a name has no way to say that the key is released.
        key.release = c.release;
        EXPECT_EQ(key_command(key_message(key).event), c.command) << c.name << (c.release ? " released" : "");
    }
}

// One PhysicalKey is used for all three names on purpose: each parse must replace what the one
// before left. Shift from "Q" has to be gone after "ctrl+kp7", and Ctrl and Num Lock have to be
// gone after "home".
TEST(KeyMapName, UpperCaseLetterImpliesShiftAndKeypadNamesNumLock)
{
    PhysicalKey key;
    ASSERT_TRUE(parse_key_name("Q", key));
    EXPECT_EQ(key.name, KeyName::character);
    EXPECT_EQ(key.ch, 'Q');
    EXPECT_TRUE(key.shift);
    EXPECT_FALSE(key.ctrl);
    ASSERT_TRUE(parse_key_name("ctrl+kp7", key));
    EXPECT_EQ(key.name, KeyName::kp7);
    EXPECT_TRUE(key.num_lock);
    EXPECT_TRUE(key.ctrl);
    EXPECT_FALSE(key.shift);
    ASSERT_TRUE(parse_key_name("home", key));
    EXPECT_FALSE(key.num_lock);
    EXPECT_FALSE(key.ctrl);
}

// The names are UTF-8 and the key holds one 16-bit character: C3 A9 becomes U+00E9, E2 82 AC
// becomes U+20AC. Only the character is taken from them; no Shift is implied.
TEST(KeyMapName, OneCharacterBeyondAsciiIsTypedAsItIs)
{
    for (const auto& [name, ch] : {std::pair{"\xc3\xa9", u'é'}, {"\xe2\x82\xac", u'€'}}) {
        PhysicalKey key;
        ASSERT_TRUE(parse_key_name(name, key)) << name;
        EXPECT_EQ(key.name, KeyName::character);
        EXPECT_EQ(key.ch, ch);
        EXPECT_FALSE(key.shift);
        EXPECT_EQ(key_message(key).event.ch, ch);
    }
}

TEST(KeyMapName, RejectsWhatIsNotAKey)
{
    // Each entry breaks one rule: a modifier with no key after it, a modifier given twice, a
    // modifier after the key, an unknown modifier, a function key outside f1 to f12, a wrong
    // separator, or more than one character that forms no known name. A raw space or tab is
    // refused because those keys go by "space" and "tab". "\xc3" is a UTF-8 sequence cut short,
    // "\xc2\x85" a control character and "\xef\xbf\xbd" the replacement character U+FFFD.
    const char* const bad[] = {"",       "shift+",   "ctrl+",   "shift+shift+a", "ctrl+ctrl+a", "alt+a", "ab",
                               "f0",     "f13",      "kp",      "kp10",          "kpdel",       " ",     "\t",
                               "\x7f",   "\xc3",     "\xc2\x85", "\xef\xbf\xbd", "\xc3\xa9x",  "up+shift",
                               "shift-a", "page up",  "upx"};
    for (const char* name : bad) {
        PhysicalKey key;
        // A value that no entry asks for, so a parse that writes to the key before it fails is
        // noticed.
        key.name = KeyName::f5;
        EXPECT_FALSE(parse_key_name(name, key)) << '"' << name << '"';
        EXPECT_EQ(key.name, KeyName::f5) << "left alone on failure: \"" << name << '"';
    }
}

}  // namespace
}  // namespace zem
