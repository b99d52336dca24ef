// The host byte streams the throughput benchmark feeds, the same for every
// engine measured.
#pragma once

#include <cstddef>
#include <string>

namespace zem::bench {

constexpr std::size_t kStreamSize = std::size_t{10} << 20;

enum class StreamKind {
    plain_text,   // printable lines of varied length, CR LF, so the screen scrolls
    colour_text,  // the same with SGR colour and rendition changes between words
    cursor_text,  // CUP to random cells, each followed by a short run of text
    mixed_text,   // the three above in turns, in pieces of about 64 KiB
    utf8_text,    // lines of UTF-8 words: ASCII, accented Latin, Cyrillic, CJK (two cells each), dashes
};

// At least kStreamSize bytes, made on first use; the same bytes on every run.
const std::string& stream(StreamKind kind);

}  // namespace zem::bench
