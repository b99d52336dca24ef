/*
 * Builds the benchmark's byte streams in memory. Apart from the mixed one, the generators start a
 * Draw at the same seed and append lines or cursor runs until kStreamSize is reached, so a stream
 * may run a little past that size but ends complete. The mixed stream is cut from three of the
 * others, which it gets through stream(), the one way in from outside; stream() keeps each result
 * for the rest of the process.
 */
#include "streams.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string_view>

namespace zem::bench {
namespace {

// minstd_rand's sequence is fixed by the standard; the distributions are not,
// so values are drawn with a plain modulo.
struct Draw {
    std::minstd_rand rng{20240601};

    unsigned below(unsigned n) { return unsigned(rng()) % n; }
    // Both ends are included: between(1, 24) adds 0 to 23 to 1. hi must not be below lo, as hi =
    // lo - 1 would divide by zero.
    unsigned between(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }
    char printable() { return char(between(0x20, 0x7E)); }
};

void append_text(std::string& out, Draw& draw, unsigned length)
{
    for (unsigned i = 0; i < length; ++i)
        out += draw.printable();
}

std::string plain_text()
{
    std::string out;
    Draw draw;
    while (out.size() < kStreamSize) {
        // At most 79 characters, so a line does not wrap on an 80-column screen; 0 gives an empty
        // line.
        append_text(out, draw, draw.below(80));
        out += "\r\n";
    }
    return out;
}

void append_sgr(std::string& out, Draw& draw)
{
    switch (draw.below(4)) {
    case 0:
        out += "\x1b[3" + std::to_string(draw.below(8)) + "m";
        break;
    case 1:
        out += "\x1b[4" + std::to_string(draw.below(8)) + "m";
        break;
    case 2:
        out += "\x1b[0m";
        break;
    default:
        out += "\x1b[1m";
        break;
    }
}

std::string colour_text()
{
    std::string out;
    Draw draw;
    while (out.size() < kStreamSize) {
        unsigned width = draw.below(80);
        // Words and spaces fill exactly width columns, while SGR bytes take none. With width 10
        // and draws of 6 and 5, the second word is cut to the 3 columns left: 6 + 1 + 3.
        for (unsigned col = 0; col < width;) {
            if (draw.below(3) == 0)
                append_sgr(out, draw);
            unsigned word = std::min(draw.between(1, 8), width - col);
            append_text(out, draw, word);
            col += word;
            if (col < width) {
                out += ' ';
                ++col;
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string cursor_text()
{
    std::string out;
    Draw draw;
    while (out.size() < kStreamSize) {
        unsigned row = draw.between(1, 24);
        unsigned col = draw.between(1, 80);
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
        // Keeps the run on its row: from column 75 at most 6 characters fit, the last in column
        // 80.
        append_text(out, draw, std::min(draw.between(1, 12), 81 - col));
    }
    return out;
}

// A piece of a stream from `at`, about 64 KiB long, ending at a line end or
// before a sequence.
std::string_view piece_of(const std::string& text, std::size_t& at)
{
    constexpr std::size_t kPieceSize = 64 << 10;
    const std::size_t start = at;
    std::size_t end = std::min(start + kPieceSize, text.size());
    // Without a further boundary find_first_of gives npos, which the min turns into the end of the
    // text. A line feed stays with its line, while an escape is left for the next piece, so no
    // sequence is split.
    end = std::min(text.find_first_of("\n\x1b", end), text.size());
    if (end < text.size() && text[end] == '\n')
        ++end;
    at = end < text.size() ? end : 0;
    return std::string_view(text).substr(start, end - start);
}

std::string mixed_text()
{
    // mixed_text must not be among these, as its own static is still being initialized here.
    const std::string* parts[] = {&stream(StreamKind::plain_text), &stream(StreamKind::colour_text),
                                  &stream(StreamKind::cursor_text)};
    std::size_t at[3] = {};
    std::string out;
    for (unsigned turn = 0; out.size() < kStreamSize; turn = (turn + 1) % 3)
        out += piece_of(*parts[turn], at[turn]);
    return out;
}

// Words of a Linux host's UTF-8 output, each with the cells it takes.
struct Word {
    const char* text;
    // Screen cells, not bytes: the word of three CJK characters takes 9 bytes but 6 cells.
    unsigned cells;
};

constexpr Word kWords[] = {
    {"the", 3},
    {"terminal", 8},
    {"file", 4},
    {"caf\u00e9", 4},
    {"na\u00efve", 5},
    {"\u00fcber", 4},
    {"\u2014", 1},
    {"\u2026", 1},
    {"\u043f\u0440\u0438\u0432\u0435\u0442", 6},
    {"\u043c\u0438\u0440", 3},
    {"\u65e5\u672c\u8a9e", 6},
    {"\u6f22\u5b57", 4},
    {"\u00e4\u00f6\u00fc", 3},
    {"r\u00e9sum\u00e9", 6},
    {"\u2500\u2500\u2500", 3},
    {"42", 2},
};

std::string utf8_text()
{
    std::string out;
    Draw draw;
    while (out.size() < kStreamSize) {
        const unsigned width = draw.below(80);
        // Ends at the first word that does not fit with its space: at width 10, "terminal" takes 9
        // cells and even "42" would need 3 more.
        for (unsigned col = 0;;) {
            const Word& word = kWords[draw.below(unsigned(std::size(kWords)))];
            if (col + word.cells + 1 > width)
                break;
            out += word.text;
            out += ' ';
            col += word.cells + 1;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

const std::string& stream(StreamKind kind)
{
    switch (kind) {
    case StreamKind::mixed_text: {
        static const std::string mixed = mixed_text();
        return mixed;
    }
    case StreamKind::utf8_text: {
        static const std::string utf8 = utf8_text();
        return utf8;
    }
    case StreamKind::colour_text: {
        static const std::string colour = colour_text();
        return colour;
    }
    case StreamKind::cursor_text: {
        static const std::string cursor = cursor_text();
        return cursor;
    }
    default: {
        static const std::string plain = plain_text();
        return plain;
    }
    }
}

}  // namespace zem::bench
