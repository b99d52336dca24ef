#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/terminal_state.h"
#include "emulator/user_keys.h"
#include "screen_case.h"
#include "shell/ws_headless.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

const std::string kDa220 = "\033[?62;1;2;6;8;9c";
const std::string kDa100 = "\033[?1;2c";
// The hex escape ends at the question mark. Where a hex digit follows, as in "\x9b" "c" in the
// table, the literal is split, or the digit would become part of the escape.
const std::string kDa220Eight = "\x9b?62;1;2;6;8;9c";

// A control string loading user keys, with 7-bit introducer and terminator.
std::string dcs(std::string_view body)
{
    // The view is copied into a std::string first because + cannot join a literal and a
    // string_view.
    return "\033P" + std::string(body) + "\033\\";
}

void open_line()
{
    com.device_specs[0] = "mem:";
    // An EXPECT, so a failed open is reported and the test still goes on to its comparison.
    EXPECT_EQ(com_open(kNoWindow), 1);
}

struct ReplyCase {
    std::string name;
    std::string input;
    // The type at the start; the input may change it, as the DECSCL rows do.
    std::int16_t terminal;
    std::string sent;  // what the terminal put on the line
};

// gtest finds this overload by argument-dependent lookup and shows the name in place of a dump of
// the object.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<ReplyCase> kReplyCases = {
    {"Primary DA in VT220 mode", "\033[c\033[0c\033[1c", kVt220, kDa220 + kDa220 + kDa220},
    {"Primary DA in VT100 mode", "\033[c\033[0c\033[1c", kVt100, kDa100 + kDa100 + kDa100},
    {"DECID in VT220 mode", "\033Z", kVt220, kDa220},
    {"DECID in VT100 mode", "\033Z", kVt100, kDa100},
    {"Primary DA by 8-bit CSI", "\x9b" "c", kVt220, kDa220},
    {"Secondary DA in VT220 mode", "\033[>c\033[>0c", kVt220, "\033[>1;10;0c\033[>1;10;0c"},
    {"Secondary DA in VT100 mode has no answer", "\033[>c", kVt100, ""},
    {"S8C1T makes every reply start with 0x9B", "\033 G\033[c\033[>c\033Z\033[5n\033[6n", kVt220,
     kDa220Eight + "\x9b>1;10;0c" + kDa220Eight + "\x9b" "0n" "\x9b" "1;1R"},
    {"S7C1T brings back ESC [", "\033 G\033 F\033[c", kVt220, kDa220},

    {"DSR 5 operating status", "\033[5n", kVt220, "\033[0n"},
    {"DSR 6 cursor position", "\033[5;10H\033[6n", kVt220, "\033[5;10R"},
    {"DSR 6 is absolute with origin mode", "\033[5;20r\033[?6h\033[2;3H\033[6n", kVt220, "\033[6;3R"},
    {"DSR 6 on row 24 column 132 with and without origin mode",
     "\033[?3h\033[24;132H\033[6n\033[?6h\033[24;132H\033[6n", kVt220, "\033[24;132R\033[24;132R"},
    {"DSR 6 counts characters on a double-width row", "\033#6\033[1;5H\033[6n", kVt220, "\033[1;5R"},
    {"DSR printer, user-key and keyboard status", "\033[?15n\033[?25n\033[?26n", kVt220,
     "\033[?10n\033[?20n\033[?27;1n"},
    {"DSR 25 reports a locked user key", dcs("0;0|17/41") + "\033[?25n", kVt220, "\033[?21n"},
    {"Unknown DSR requests have no answer", "\033[n\033[7n\033[?16n", kVt220, ""},
    {"Printer controller mode ignores DA but not DECID", "\033[5i\033[c\033Z\033[4i\033[c", kVt220,
     kDa220 + kDa220},

    {"DECSCL 61 gives VT100 with 7-bit replies", "\033 G\033[61\"p\033[c\033[>c", kVt220, kDa100},
    {"DECSCL 62 1 gives VT220 with 7-bit replies", "\033 G\033[62;1\"p\033[c", kVt100, kDa220},
    {"DECSCL 62 0, 62 2 and 62 alone give 8-bit replies",
     "\033[62;0\"p\033[c\033 F\033[62;2\"p\033[c\033 F\033[62\"p\033[c", kVt100,
     kDa220Eight + kDa220Eight + kDa220Eight},
    {"DECSCL with another level or form keeps them", "\033 G\033[63\"p\033[c\033[62;5\"p\033[c", kVt100,
     "\x9b?1;2c" + kDa220Eight},
    {"Soft reset alone keeps type and form", "\033 G\033[p\033[c", kVt220, kDa220Eight},
    {"VT52 mode sets 7-bit replies and ESC < returns", "\033 G\033[?2l\033Z\033<\033[c", kVt220,
     "\033/Z" + kDa220},
    {"VT52 identify", "\033Z", kVt52, "\033/Z"},
};

class ReportReplyCase : public ZemTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReportReplyCase, SendsTheExpectedBytes)
{
    const ReplyCase& c = GetParam();
    feed_both(c.input, [&] {
        settings.terminal = c.terminal;
        // One row turns on printer controller mode, so the printer has to be captured here as
        // well.
        capture_printer();
        open_line();
    });
    // Compares everything sent, so a surplus reply fails too, and an empty string demands silence.
    EXPECT_EQ(mem_line.from_terminal, c.sent);
}

// gtest takes only letters, digits and underscores in these names and needs them unique, so the
// readable names go through test_name and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Table, ReportReplyCase, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return test_name(info.param.name); });

// DECSCL resets modes and the region but leaves the cursor, the screen and
// the user keys alone.
TEST_F(ZemTest, ReportConformanceLevelDoesASoftReset)
{
    const struct {
        std::string input;
        // The type expected after the input, not one set beforehand.
        std::int16_t terminal;
    } cases[] = {{"\033[61\"p", kVt100}, {"\033[62;1\"p", kVt220}, {"\033[p", kVt220}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Insert mode, the region and origin mode are switched on first so that the checks can see
        // them go. The move to 3;7 is made inside the region 5 to 10, so it lands on row 5 + 3 - 1
        // = 7, which is index 6, and must stay there once the region is gone.
        feed_both(dcs("1;1|17/41") + "abc\033[4h\033[5;10r\033[?6h\033[3;7H" + c.input);
        EXPECT_EQ(settings.terminal, c.terminal);
        EXPECT_FALSE(term.insert_mode);
        EXPECT_FALSE(term.origin_mode);
        EXPECT_EQ(term.top_margin, 0);
        EXPECT_EQ(term.bottom_margin, 23);
        EXPECT_EQ(term.cursor_row, 6);
        EXPECT_EQ(term.cursor_col, 6);
        EXPECT_EQ(row_trimmed(0), "abc");
        // Hex 41 for key 17 is an "A" in slot 0; the comparison runs up to the terminating zero.
        EXPECT_STREQ(reinterpret_cast<const char*>(user_keys.udk_slots[0].definition), "A");
    }
}

struct KeyCase {
    std::string name;
    std::string input;
    std::map<int, std::string> definitions;  // by slot; every other slot empty
    std::set<int> locked;                    // slots
    // Bytes in all definitions together, without terminators: "ABC" alone gives 3.
    int total;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Fills slot 0 with 200 bytes, slot 1 with 54 and slot 3 with 1: 255 in all;
// slot 2 would have made it 256.
const std::string kFullBudget = dcs("1;1|17/" + repeat("41", 200)) +
                                dcs("1;1|18/" + repeat("42", 54) + ";19/4344;20/45");

const std::vector<KeyCase> kKeyCases = {
    {"Pc 1 stores an unlocked definition", dcs("1;1|17/414243"), {{0, "ABC"}}, {}, 3},
    {"Pc 0 clears every key and Pl 0 locks", dcs("1;1|18/42") + dcs("0;0|17/41"), {{0, "A"}}, {0}, 1},
    {"A locked key keeps its definition", dcs("0;0|17/41") + dcs("1;1|17/42"), {{0, "A"}}, {0}, 1},
    {"Pc 0 lifts the locks", dcs("0;0|17/41") + dcs("0;1|17/42"), {{0, "B"}}, {}, 1},
    {"Several keys in one string", dcs("1;1|17/41;23/4243"), {{0, "A"}, {5, "BC"}}, {}, 3},
    {"Key numbers without a slot are skipped", dcs("1;1|22/41;17/42;99/43;34/44"), {{0, "B"}, {14, "D"}},
     {}, 2},
    {"An odd last hex digit is lost", dcs("1;1|17/414"), {{0, "A"}}, {}, 1},
    {"A pair that is not hex is skipped and case does not matter", dcs("1;1|17/4G416a6B"), {{0, "Ajk"}},
     {}, 3},
    {"A string beginning with a bar stores nothing", dcs("|17/41"), {}, {}, 0},
    {"A definition that would reach 256 bytes is refused", kFullBudget,
     {{0, std::string(200, 'A')}, {1, std::string(54, 'B')}, {3, "E"}}, {}, 255},
    {"Replacing a definition frees its old length first",
     kFullBudget + dcs("1;1|17/" + repeat("46", 201)) + dcs("1;1|17/" + repeat("46", 199) + ";19/47"),
     {{0, std::string(199, 'F')}, {1, std::string(54, 'B')}, {2, "G"}, {3, "E"}}, {}, 255},
    {"8-bit DCS and ST", "\x90" "1;1|17/41\x9c", {{0, "A"}}, {}, 1},
    {"ESC slash also ends the string", "\033P1;1|17/41\033/", {{0, "A"}}, {}, 1},
    {"Controls inside the string are dropped", "\033P1;1|17/4\r\n\t1\033\\", {{0, "A"}}, {}, 1},
    {"A string cut short by CAN defines nothing", "\033P1;1|17/41\030", {}, {}, 0},
    {"A string cut short by another sequence defines nothing", "\033P1;1|17/41\033[m", {}, {}, 0},
    {"A string cut short by another string defines only that one", "\033P1;1|17/41\033P1;1|18/42\033\\",
     {{1, "B"}}, {}, 1},
    {"Full reset empties keys and locks", dcs("0;0|17/41;18/42") + "\033c" + dcs("1;1|17/43"), {{0, "C"}},
     {}, 1},
};

class UserKeyCase : public ZemTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(UserKeyCase, LeavesTheSlotsAsExpected)
{
    const KeyCase& c = GetParam();
    // Whole and byte by byte, since a control string may be cut at any point between two reads.
    const std::function<void(std::string_view)> feeders[] = {feed, feed_bytewise};
    for (const auto& feeder : feeders) {
        // Without this, locks and stored bytes from the first feeder would carry over into the
        // second run.
        reset_all();
        feeder(c.input);
        // Walks all slots, so a definition that lands in the wrong one is caught as well.
        for (int slot = 0; slot < kUserKeySlots; ++slot) {
            const UserKeySlot& s = user_keys.udk_slots[slot];
            auto it = c.definitions.find(slot);
            // The conditional yields a std::string, so this compares text and not pointers.
            EXPECT_EQ(reinterpret_cast<const char*>(s.definition), it == c.definitions.end() ? "" : it->second)
                << "slot " << slot;
            EXPECT_EQ(int(s.locked), int(c.locked.count(slot))) << "slot " << slot;
        }
        EXPECT_EQ(user_keys.udk_total, c.total);
        // Holds for every way of ending the string in the table; a string left open would swallow
        // the text that follows.
        EXPECT_FALSE(host.dcs_active);
        // The string itself is never shown and moves nothing.
        EXPECT_EQ(row_trimmed(0), "");
        EXPECT_EQ(term.cursor_row, 0);
        EXPECT_EQ(term.cursor_col, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UserKeyCase, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(ZemTest, UserKeyStringIsTextInVt100Mode)
{
    feed_both(dcs("1;1|17/41"), [] { settings.terminal = kVt100; });
    EXPECT_EQ(row_trimmed(0), "1;1|17/41");
    EXPECT_EQ(user_keys.udk_slots[0].definition[0], 0);
    EXPECT_EQ(user_keys.udk_total, 0);
    EXPECT_FALSE(host.dcs_active);
}

struct PrintCase {
    std::string name;
    std::string input;
    std::string printed;
    std::string shown;  // row 0
    bool controller;    // the mode at the end
};

void PrintTo(const PrintCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<PrintCase> kPrintCases = {
    {"ESC [ 5 i prints text and sequences, ESC [ 4 i ends it unprinted",
     "\033[5iab\r\n\033[2;3H\033[1m\033[4icd", "ab\r\n\033[2;3H\033[1m", "cd", false},
    {"ESC [ 04 i is printed and ends the mode", "\033[5ia\033[04ib", "a\033[04i", "b", false},
    {"ESC [ 5 i again keeps the mode", "\033[5ia\033[5ib", "ab", "", true},
    {"ESC [ ? 5 i prints the lines left, ESC [ ? 4 i closes the device", "\033[?5ia\r\n\033[?4ib\r\n", "a\r\n", "a",
     false},
};

class ReportPrinterCase : public ZemTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(ReportPrinterCase, PrintsAndShowsAsExpected)
{
    const PrintCase& c = GetParam();
    feed_both(c.input, capture_printer);
    EXPECT_EQ(printer.printer_capture, c.printed);
    EXPECT_EQ(row_trimmed(0), c.shown);
    EXPECT_EQ(term.printer_controller, c.controller);
    // The handle is -1 when closed, so the printer must be open exactly while the mode is on.
    EXPECT_EQ(printer.printer_handle != -1, c.controller);
}

INSTANTIATE_TEST_SUITE_P(Table, ReportPrinterCase, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(ZemTest, ReportPrinterThatWillNotOpenLeavesControllerModeOff)
{
    feed_both("\033[5iab", [] { printer.map.prn = "/nonexistent/dir/p"; });
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text,
              "Unable to Open Printer Port 'PRN'\n/nonexistent/dir/p: No such file or directory");
    EXPECT_FALSE(term.printer_controller);
    EXPECT_EQ(printer.printer_handle, -1);
    EXPECT_EQ(row_trimmed(0), "ab");
}

}  // namespace
}  // namespace zem::test
