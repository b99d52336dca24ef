// The prompt matcher: the expected text anywhere in the output, in any case,
// across reads, and where it stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialer/prompt_match.h"

namespace zem {
namespace {

struct MatchCase {
    const char* expected;
    std::vector<std::string> reads;
    bool found;
    std::size_t used_of_last;  // bytes of the last read examined
};

TEST(PromptMatch, FindsTheTextAnywhereAcrossReadsInAnyCase)
{
    const MatchCase cases[] = {
        {"login:", {"\r\nLogin: "}, true, 8},
        {"-> ", {"--> "}, true, 4},
        {"aab", {"aaab"}, true, 4},
        {"password:", {"pass", "WORD", ":"}, true, 1},
        {"login:", {"log", "x", "in:"}, false, 3},
        {"$ ", {"$", " rest"}, true, 1},
        {"login:", {"login: password: "}, true, 6},
    };
    for (const MatchCase& c : cases) {
        PromptMatch match = prompt_match(c.expected);
        bool found = false;
        std::size_t used = 0;
        for (const std::string& read : c.reads) {
            used = prompt_examine(match, read, found);
            if (found)
                break;
        }
        EXPECT_EQ(found, c.found) << c.expected;
        EXPECT_EQ(used, c.used_of_last) << c.expected;
    }
}

}  // namespace
}  // namespace zem
