#include "config/settings.h"

#include <cstring>

namespace zem {

SessionSettings settings;

void set_text(char* field, std::size_t size, std::string_view text)
{
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace zem
