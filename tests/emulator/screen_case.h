// Runs host input against a fresh terminal and checks what it leaves on the
// screen. The dispatcher has no look-ahead, so every run is repeated with one
// byte per call and must leave exactly the same screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace zem::test {

// What a run leaves behind that the user or the host could notice.
struct ScreenImage {
    std::vector<std::string> chars;  // 24 rows of glyphs at the screen's width
    std::vector<std::string> text;   // the same rows as the Unicode text they show, in UTF-8
    std::vector<std::string> attrs;  // attribute and extended attribute per cell
    std::string line_attr;
    int cursor_row = 0;
    int cursor_col = 0;
    int shown_row = 0;
    int shown_col = 0;
    bool pending_wrap = false;
    int top_margin = 0;
    int bottom_margin = 0;
    int esc_count = 0;
    bool in_control_string = false;
    std::string printed;
    std::string sent;  // replies to the host
    std::size_t beeps = 0;

    bool operator==(const ScreenImage&) const = default;
};

ScreenImage capture_screen();

// Resets everything, runs prepare, feeds input one byte per call and takes the
// image; then does the same with input in one block and checks that both
// images match. The state of the one-block run is left for further checks.
void feed_both(std::string_view input, const std::function<void()>& prepare = {});

// The terminal a case starts in.
struct Mode {
    std::int16_t terminal = kVt220;
    std::int16_t charset = kCharsetDec;
};
inline constexpr Mode kVt220Dec{};
inline constexpr Mode kVt100Dec{kVt100, kCharsetDec};
inline constexpr Mode kVt52Dec{kVt52, kCharsetDec};
inline constexpr Mode kVt220Ibm{kVt220, kCharsetIbm};
inline constexpr Mode kVt52Ibm{kVt52, kCharsetIbm};
inline constexpr Mode kVt220Utf8{kVt220, kCharsetUtf8};

struct RowText {
    int row;
    std::string text;    // compared with trailing spaces removed
    int line_attr = -1;  // -1: not checked
};

struct ScreenCase {
    std::string name;
    std::string input;
    std::vector<RowText> rows;
    int cursor_row = -1;  // -1: not checked
    int cursor_col = -1;
    Mode mode = kVt220Dec;
};

void PrintTo(const ScreenCase& c, std::ostream* out);

// Runs the case both ways and checks the rows and the cursor it names.
void check_case(const ScreenCase& c);

// Test names for TEST_P over a table of cases: the description with every
// character that is not a letter or digit turned into '_'.
std::string test_name(std::string_view description);
std::string case_name(const ::testing::TestParamInfo<ScreenCase>& info);

std::string spaces(int n);
std::string repeat(std::string_view text, int times);

// Four one-letter lines from the top, for the editing cases.
inline const std::string kFourLines = "a\r\nb\r\nc\r\nd";

}  // namespace zem::test
