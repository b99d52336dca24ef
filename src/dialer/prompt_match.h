// Looks for a script's expected text in the host's output: anywhere in it,
// regardless of case, and across the reads it arrives in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zem {

struct PromptMatch {
    std::string expected;
    std::string recent;  // the last bytes examined, never longer than expected
};

PromptMatch prompt_match(std::string_view expected);

// Examines the bytes in order and stops at the end of the first match.
// Returns how many bytes it examined; found tells whether it stopped at a match.
std::size_t prompt_examine(PromptMatch& match, std::string_view bytes, bool& found);

}  // namespace zem
