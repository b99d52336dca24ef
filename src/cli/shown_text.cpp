/*
 * Decodes the text one character at a time and copies each as it is, unless it is hidden or
 * malformed, in which case an escape is written instead.
 */
#include "cli/shown_text.h"

#include <cstdio>

#include "emulator/cp437.h"
#include "transfer/received_name.h"

namespace zem {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_escape(std::string& out, const char* format, unsigned value)
{
    char escape[16];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

}  // namespace

std::string shown_text(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const std::string_view at = text;
        const char32_t c = take_utf8(text);
        // The bytes this character took. A genuine U+FFFD takes three, so a replacement of length
        // 1 marks a malformed byte.
        const std::size_t length = at.size() - text.size();
        if (c < 0x80 && hidden_char(c))
            append_escape(out, "\\x%02x", unsigned(c));
        else if (c == kReplacement && length == 1)
            append_escape(out, "\\x%02x", static_cast<unsigned char>(at[0]));
        else if (hidden_char(c))
            append_escape(out, c > 0xFFFF ? "\\U%08x" : "\\u%04x", unsigned(c));
        else
            out.append(at.substr(0, length));
    }
    return out;
}

}  // namespace zem
