#include "dialer/prompt_match.h"

#include "config/settings.h"

namespace zem {

PromptMatch prompt_match(std::string_view expected)
{
    PromptMatch match;
    match.expected = expected;
    match.recent.reserve(expected.size());
    return match;
}

std::size_t prompt_examine(PromptMatch& match, std::string_view bytes, bool& found)
{
    found = false;
    const std::size_t length = match.expected.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A window over the last bytes, so a match can start anywhere, even
        // inside a partial match that broke ("--> " holds "-> ").
        if (match.recent.size() == length)
            match.recent.erase(0, 1);
        match.recent += bytes[i];
        if (match.recent.size() == length && same_text(match.recent, match.expected)) {
            found = true;
            return i + 1;
        }
    }
    return bytes.size();
}

}  // namespace zem
