// Characters beyond ASCII, typed through the terminal window and pasted
// through the Edit menu, reach the host in the byte of the character set
// the `charset` setting names, or not at all; one mapping serves both.
#include <array>
#include <string>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "emulator/cp437.h"
#include "emulator/typed_text.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// Sends sample characters through two routes, a WM_CHAR key message and a clipboard paste, and
// compares what reaches the mem: line with a table holding one expected byte per terminal setup. A
// setup is applied by writing the global settings, so the window opened in SetUp serves them all
// without being reopened. Beeps recorded by the headless window system are checked too, because a
// character with no byte must be reported. The last test goes past window and line and asks
// typed_byte directly.
struct TextSetup {
    const char* name;
    std::int16_t charset;
    std::int16_t terminal;
    std::int16_t bits;
};

constexpr std::size_t kSetups = 5;
// CharCase::byte is indexed by position in this list, and the tests below pick out entries 0 and 3
// and the first three by number. A new setup therefore belongs at the end, with a further value in
// each row of kCharCases.
const TextSetup kSetupList[kSetups] = {
    {"DEC, VT220 on an 8-bit line", kCharsetDec, kVt220, 8},
    {"DEC, VT220 on a 7-bit line", kCharsetDec, kVt220, 7},
    {"DEC, VT100", kCharsetDec, kVt100, 8},
    {"IBM", kCharsetIbm, kVt220, 8},
    {"IBM on a 7-bit line", kCharsetIbm, kVt220, 7},
};

// Lies outside 0 to 255, so it cannot be mistaken for a byte; expected() turns it into an empty
// string.
constexpr int kNone = -1;

struct CharCase {
    const char* what;
    char32_t ch;
    std::array<int, kSetups> byte;  // in the order of kSetupList
};

const CharCase kCharCases[] = {
    {"E acute", U'É', {0xC9, kNone, kNone, 0x90, kNone}},
    {"u diaeresis", U'ü', {0xFC, kNone, kNone, 0x81, kNone}},
    {"sharp s", U'ß', {0xDF, kNone, kNone, 0xE1, kNone}},
    {"euro", U'€', {kNone, kNone, kNone, kNone, kNone}},
    {"OE where Latin-1 has the times sign", U'Œ', {0xD7, kNone, kNone, kNone, kNone}},
    {"times sign", U'×', {kNone, kNone, kNone, kNone, kNone}},
    {"y diaeresis where Latin-1 has y acute", U'ÿ', {0xFD, kNone, kNone, 0x98, kNone}},
    {"currency sign where Latin-1 has the diaeresis", U'¤', {0xA8, kNone, kNone, kNone, kNone}},
    {"no-break space", U'\u00A0', {' ', ' ', ' ', 0xFF, ' '}},
    {"a C1 control", U'\u0090', {kNone, kNone, kNone, kNone, kNone}},
    {"the PC symbol of a control byte", U'☺', {kNone, kNone, kNone, kNone, kNone}},
    {"ASCII", U'a', {'a', 'a', 'a', 'a', 'a'}},
};

std::string expected(int byte)
{
    return byte == kNone ? std::string() : std::string(1, char(byte));
}

class TypedTextTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        ASSERT_EQ(com_open(client_), 1);
    }
    void use(const TextSetup& setup)
    {
        settings.charset = setup.charset;
        settings.terminal = setup.terminal;
        settings.bits = setup.bits;
    }
    std::string typed(char32_t ch)
    {
        // Cleared first, so that what is returned comes from this key alone. The key event holds
        // 16 bits of the code, which limits this route to characters up to U+FFFF.
        mem_line.from_terminal.clear();
        const KeyEvent k{KC_CHAR, 1, 0, std::uint16_t(ch), 0};
        ws_send_msg(client_, WM_CHAR, key_mp1(k), key_mp2(k));
        return mem_line.from_terminal;
    }
    std::string pasted(const std::string& utf8)
    {
        mem_line.from_terminal.clear();
        headless_ws.clipboard = utf8;
        ws_send_msg(client_, WM_COMMAND, MParam(IDM_PASTE), CMDSRC_MENU);
        return mem_line.from_terminal;
    }

    Hwnd client_ = kNoWindow;
};

TEST_F(TypedTextTest, TypedAndPastedCharactersGoAsTheHostsByteOrNotAtAll)
{
    for (std::size_t s = 0; s < kSetups; ++s) {
        use(kSetupList[s]);
        for (const CharCase& c : kCharCases) {
            SCOPED_TRACE(std::string(kSetupList[s].name) + ": " + c.what);
            const std::string want = expected(c.byte[s]);
            std::string utf8;
            append_utf8(utf8, c.ch);
            headless_ws.beeps.clear();
            EXPECT_EQ(typed(c.ch), want);
            EXPECT_EQ(pasted(utf8), want);
            // What goes nowhere says so, once for the key and once for the paste.
            EXPECT_EQ(headless_ws.beeps.size(), want.empty() ? 2u : 0u);
        }
    }
}

TEST_F(TypedTextTest, PasteLeavesOutOnlyWhatHasNoByte)
{
    use(kSetupList[0]);
    // The literal is split before the e because a hex escape takes in every hex digit after it:
    // \xdfe would be read as one number. Of this text only the euro is lost, hence the single
    // beep.
    EXPECT_EQ(pasted("Grüße, 5 €\r\nÉté\r\n"), "Gr\xfc\xdf" "e, 5 \r\n\xc9t\xe9\r\n");
    ASSERT_EQ(headless_ws.beeps.size(), 1u);
    EXPECT_EQ(headless_ws.beeps[0], Alarm::error);
    use(kSetupList[3]);
    EXPECT_EQ(pasted("Grüße\r\n"), "Gr\x81\xe1" "e\r\n");
    // Malformed UTF-8 is no character: left out, the rest goes.
    EXPECT_EQ(pasted("a\xff" "b"), "ab");
}

TEST_F(TypedTextTest, DecTextIsNeverAC1Control)
{
    for (std::size_t s = 0; s < 3; ++s) {
        use(kSetupList[s]);
        // Covers the rest of the 16-bit range above ASCII; byte counts only where typed_byte
        // reports success.
        for (char32_t ch = 0x80; ch < 0x10000; ++ch) {
            std::uint8_t byte = 0;
            if (typed_byte(ch, byte)) {
                ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << kSetupList[s].name << ": U+" << std::hex << int(ch);
            }
        }
    }
}

}  // namespace
}  // namespace zem::test
