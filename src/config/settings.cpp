/*
 * Holds the single settings record and two text helpers: a bounded copy that always ends in NUL,
 * and a comparison that ignores case.
 */
#include "config/settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zem {

SessionSettings settings;

void set_text(char* field, std::size_t size, std::string_view text)
{
    // The size must be at least 1, since size - 1 would wrap at 0.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool same_text(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace zem
