#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "screen_case.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

// What must hold whatever the host sent. Empty when all is well.
std::string broken_invariant()
{
    if (term.line_length != 80 && term.line_length != 132)
        return "line_length " + std::to_string(term.line_length);
    if (term.cursor_row < 0 || term.cursor_row >= kRows)
        return "cursor_row " + std::to_string(term.cursor_row);
    if (term.cursor_col < 0 || term.cursor_col >= term.line_length)
        return "cursor_col " + std::to_string(term.cursor_col);
    if (vio.cursor_row < 0 || vio.cursor_row >= kRows || vio.cursor_col < 0 || vio.cursor_col >= vio.cols)
        return "platform cursor " + std::to_string(vio.cursor_row) + "," + std::to_string(vio.cursor_col);
    if (term.top_margin < 0 || term.top_margin >= term.bottom_margin || term.bottom_margin >= kRows)
        return "margins " + std::to_string(term.top_margin) + "-" + std::to_string(term.bottom_margin);
    if (host.esc_count < 0 || host.esc_count > kEscBufferSize)
        return "esc_count " + std::to_string(host.esc_count);
    if (host.dcs_count < 0 || host.dcs_count > kDcsBufferSize)
        return "dcs_count " + std::to_string(host.dcs_count);
    if (term.line_attr[term.cursor_row] != 0 && term.cursor_col % 2 != 0)
        return "cursor on the right half of a character at " + std::to_string(term.cursor_col);
    if (term.gl_index < 0 || term.gl_index > 3 || term.gr_index < 0 || term.gr_index > 3)
        return "invoked sets " + std::to_string(term.gl_index) + "," + std::to_string(term.gr_index);
    return {};
}

// Parameters at the limits of 16 and 32 bits and beyond.
const std::vector<ScreenCase> kExtremeCases = {
    {"Negative CUP values go home", "\033[-5;-3H", {}, 0, 0},
    {"Negative CUP values far off go home", "\033[5;5H\033[-5;-9H", {}, 0, 0},
    {"CUP values beyond 16 bits stop at the last cell", "\033[40000;70000H", {}, 23, 79},
    {"CUP values beyond 32 bits stop at the last cell", "\033[99999999999999;99999999999999H", {}, 23, 79},
    {"The largest CUP values", "\033[2147483647;2147483647H", {}, 23, 79},
    {"The smallest CUP values", "\033[-2147483648;-2147483648H", {}, 0, 0},
    {"The largest CUP row in origin mode stops at the bottom margin", "\033[5;10r\033[?6h\033[2147483647H", {}, 9, 0},
    {"The largest CUP column on a double-width row", "\033#6\033[1;2147483647H", {}, 0, 78},
    {"The largest CUF", "\033[1;5H\033[2147483647C", {}, 0, 79},
    {"The largest CUD", "\033[6;5H\033[2147483647B", {}, 23, 4},
    {"The largest CUU", "\033[6;5H\033[2147483647A", {}, 0, 4},
    {"The largest CUB on a double-width row", "\033#6\033[1;10H\033[2147483647D", {}, 0, 0},
    {"The largest ECH", "abc\033[1;2H\033[2147483647X", {{0, "a"}}, 0, 1},
    {"The largest ICH", "abc\033[1;2H\033[2147483647@", {{0, "a"}}, 0, 1},
    {"The largest DCH", "abc\033[1;2H\033[2147483647P", {{0, "a"}}, 0, 1},
    {"The largest IL", kFourLines + "\033[2;1H\033[2147483647L", {{0, "a"}, {1, ""}, {3, ""}}, 1, 0},
    {"The largest DL", kFourLines + "\033[2;1H\033[2147483647M", {{0, "a"}, {1, ""}, {3, ""}}, 1, 0},
};

class ExtremeCase : public ZemTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ExtremeCase, StaysOnTheScreen)
{
    check_case(GetParam());
    // A table row names only screen text and the cursor; this adds the margins, the parser's
    // counts and the platform cursor.
    EXPECT_EQ(broken_invariant(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, ExtremeCase, ::testing::ValuesIn(kExtremeCases), case_name);

struct RegionCase {
    const char* input;
    // Zero-based and inclusive, so parameter 5 is expected as 4 and the last row as 23.
    int top;
    int bottom;
};

TEST_F(ZemTest, ExtremeRegionValuesGiveAValidRegion)
{
    // A first parameter that is negative or too large gives the full screen, 0 to 23. When the
    // first is a usable 5, only the bad second one is replaced, by the last row, giving 4 to 23.
    const RegionCase cases[] = {
        {"\033[99999999999999;99999999999999r", 0, 23},
        {"\033[2147483647;2147483647r", 0, 23},
        {"\033[-2147483648;-2147483648r", 0, 23},
        {"\033[-5;-9r", 0, 23},
        {"\033[5;-2147483648r", 4, 23},
        {"\033[5;2147483647r", 4, 23},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.input);
        feed_both(c.input);
        EXPECT_EQ(term.top_margin, c.top);
        EXPECT_EQ(term.bottom_margin, c.bottom);
    }
}

struct PlacementCase {
    const char* name;
    std::string input;
    Mode mode;
};

// Where a position asked for lies off the screen, where the cursor ends up is
// our choice; that it stays on the screen, and that writing there works, is not.
TEST_F(ZemTest, PositionsOffTheScreenAreBroughtBack)
{
    const PlacementCase cases[] = {
        {"ESC Y row byte 0x7F", "\033Y\x7f ", kVt52Dec},
        {"ESC Y column byte 0x7F", "\033Y \x7f", kVt52Dec},
        {"ESC Y bytes 0xFF with the IBM set", "\033Y\xff\xff", kVt52Ibm},
        {"ESC Y in 132 columns", "\033[?3h\033[?2l\033Y7\x7f", kVt220Dec},
        {"Negative CUP in origin mode", "\033[5;10r\033[?6h\033[-3;-3H", kVt220Dec},
        {"DECRC of a column beyond 80 columns", "\033[?3h\033[1;121H\0337\033[?3l\0338", kVt220Dec},
        {"CSI u of a column beyond 80 columns", "\033[?3h\033[1;121H\033[s\033[?3l\033[u", kVt220Dec},
        {"DECRC after DECALN in 132 columns", "\033[?3h\033[20;121H\0337\033#8\0338", kVt220Dec},
        {"Double width at column 100", "\033[?3h\033[1;100H\033#6", kVt220Dec},
        {"Entering VT52 mode at column 131", "\033[?3h\033[1;132H\033[?2l\033C", kVt220Dec},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        feed_both(c.input, [&] {
            settings.terminal = c.mode.terminal;
            settings.charset = c.mode.charset;
        });
        EXPECT_EQ(broken_invariant(), "");
        feed("xy\tz\033[K\033[@\033#6w");
        EXPECT_EQ(broken_invariant(), "");
    }
}

// Noise with fragments of real sequences, as a line with the wrong speed, a
// cat of a binary file or a misbehaving host would send.
struct StreamMaker {
    // All choices draw from this one generator, so adding or removing a pick changes everything
    // after it. The library's distribution and the order in which operands are evaluated also
    // shape the stream, so one seed may give different bytes in another build.
    std::mt19937 rng;

    // Both ends are included, so callers pass the last index and not the size.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // A quarter of the numbers are special values at or past integer limits, a quarter are small
    // negatives, and half are plausible, with an upper end of 30 or 200 so that many fall on the
    // screen and others beyond it.
    std::string number()
    {
        static const char* const kSpecial[] = {"", "0", "1", "-1", "65537", "2147483647", "-2147483648",
                                               "99999999999999", "-9999999999999", "40000"};
        switch (pick(0, 3)) {
        case 0:
            // The 9 is the last index of kSpecial and must follow any change to that list.
            return kSpecial[pick(0, 9)];
        case 1:
            return std::to_string(pick(-200, -1));
        default:
            return std::to_string(pick(0, pick(0, 1) ? 30 : 200));
        }
    }

    std::string csi()
    {
        static const char kFinals[] = "@ABCDHJKLMPXfghlmrsuq";
        std::string s = "\033[";
        if (pick(0, 3) == 0)
            s += '?';
        int count = pick(0, 4);
        for (int i = 0; i < count; ++i)
            s += (i ? ";" : "") + number();
        if (pick(0, 9) == 0)
            s += pick(0, 1) ? '"' : '!';
        // The size includes the terminating zero and pick includes its upper end, hence minus 2.
        // One time in sixteen the final is drawn from the whole range 0x40 to 0x7E, which also
        // reaches finals not listed.
        s += pick(0, 15) ? kFinals[pick(0, int(sizeof kFinals) - 2)] : char(pick(0x40, 0x7E));
        return s;
    }

    std::string fragment()
    {
        static const char* const kModes[] = {"\033[?2l", "\033<",     "\033[?6h", "\033[?6l", "\033[?7h",
                                             "\033[?7l", "\033[4h",   "\033[4l",  "\033[20h", "\033[20l",
                                             "\033[?5h", "\033[?5l",  "\033c",    "\033[!p",  "\033[1\"q",
                                             "\033[0\"q", "\033[?3h", "\033[?3l", "\033[?25l", "\033[?25h"};
        static const char kEscapes[] = "DEMHNOno|}~=>78P]^_X\\";
        static const char kControls[] = "\r\n\b\t\016\017\030\032\033\013\014\007";
        std::string s;
        switch (pick(0, 13)) {
        case 0:
            for (int i = pick(1, 8); i > 0; --i)
                s += char(pick(0, 255));
            return s;
        case 1:
            for (int i = pick(1, 40); i > 0; --i)
                s += char(pick(0x20, 0x7E));
            return s;
        case 2:
        case 3:
            return csi();
        case 4:
            return "\033[" + number() + ";" + number() + "r";
        case 5:
            return std::string("\033#") + "34568"[pick(0, 4)];
        case 6:
            return std::string("\033Y") + char(pick(0, 255)) + char(pick(0, 255));
        case 7:
            return std::string(pick(0, 1) ? "\0337" : "\0338") + (pick(0, 1) ? "\033[?3h" : "\033[?3l") +
                   "\033[" + number() + ";" + number() + "H" + (pick(0, 1) ? "\0338" : "\0337");
        case 8:
            return pick(0, 1) ? "\033[s" : "\033[u";
        case 9:
            return std::string("\033") + "()*+"[pick(0, 3)] + "0<BA%"[pick(0, 4)];
        case 10:
            return std::string(1, char(pick(0x80, 0x9F)));
        case 11:
            return std::string(1, kControls[pick(0, int(sizeof kControls) - 2)]);
        case 12:
            return kModes[pick(0, int(std::size(kModes)) - 1)];
        default:
            return std::string("\033") + kEscapes[pick(0, int(sizeof kEscapes) - 2)];
        }
    }
};

// A lower bound: the last fragment is kept whole, so a stream may run a little longer.
constexpr std::size_t kStreamBytes = 30000;

using StreamConfig = std::tuple<std::int16_t, std::int16_t, bool>;  // terminal, charset, wrap

class RandomStream : public ZemTest, public ::testing::WithParamInterface<StreamConfig> {
protected:
    void prepare() const
    {
        const auto [terminal, charset, wrap] = GetParam();
        settings.terminal = terminal;
        settings.charset = charset;
        settings.wrap = wrap;
        // A random sequence can end in "i" and turn on printer controller mode, so output must be
        // captured.
        capture_printer();
    }
};

TEST_P(RandomStream, KeepsTheStateValidAndDoesNotDependOnHowItIsSplit)
{
    const auto [terminal, charset, wrap] = GetParam();
    // The factors keep the three parameters apart in the seed, so configurations get their own
    // streams and a failure can be repeated.
    StreamMaker maker{std::mt19937(1000u * unsigned(terminal) + 10u * unsigned(charset) + unsigned(wrap))};
    std::string stream;
    while (stream.size() < kStreamBytes)
        stream += maker.fragment();

    prepare();
    // Cuts have their own generator with a fixed seed; pieces of 1 to 97 bytes often split a
    // sequence in the middle.
    std::mt19937 cut(7);
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 97)(cut);
        // substr shortens the last piece to what is left, while the position may run past the end,
        // which is why the message below takes the minimum.
        feed(std::string_view(stream).substr(at, n));
        at += n;
        const std::string problem = broken_invariant();
        // Stops at the first bad piece, which places the cause within the last 97 bytes before the
        // offset shown.
        ASSERT_EQ(problem, "") << "after byte " << std::min(at, stream.size());
    }
    const ScreenImage in_pieces = capture_screen();

    // The first image is already taken; the second pass must start from the same state, or
    // leftovers would count as differences.
    reset_all();
    prepare();
    for (std::size_t at = 0; at < stream.size(); at += 1024)
        feed(std::string_view(stream).substr(at, 1024));
    EXPECT_EQ(broken_invariant(), "");
    const ScreenImage in_blocks = capture_screen();
    // Compared on its own first so that a difference in text is printed; the full comparison below
    // only says true or false.
    EXPECT_EQ(in_pieces.chars, in_blocks.chars);
    EXPECT_TRUE(in_pieces == in_blocks);
}

std::string config_name(const ::testing::TestParamInfo<StreamConfig>& info)
{
    const auto [terminal, charset, wrap] = info.param;
    return "Vt" + std::to_string(terminal) + (charset == kCharsetIbm ? "Ibm" : "Dec") + (wrap ? "Wrap" : "NoWrap");
}

// Three terminals, two character sets and wrap on or off make twelve tests.
INSTANTIATE_TEST_SUITE_P(Configurations, RandomStream,
                         ::testing::Combine(::testing::Values(kVt52, kVt100, kVt220),
                                            ::testing::Values(kCharsetDec, kCharsetIbm), ::testing::Bool()),
                         config_name);

}  // namespace
}  // namespace zem::test
