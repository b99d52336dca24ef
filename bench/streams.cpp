/*
 * Generates the benchmark's input as three long strings, one per kind. Each generator starts its
 * own Draw from the same fixed seed and appends lines or cursor moves until the string reaches
 * kStreamSize. stream() builds a string when its kind is first asked for and returns a reference
 * to that same string from then on, so generation costs one pass per kind and no copies.
 */
#include "streams.h"

#include <algorithm>
#include <random>

namespace zem::bench {
namespace {

// minstd_rand's sequence is fixed by the standard; the distributions are not,
// so values are drawn with a plain modulo.
struct Draw {
    std::minstd_rand rng{20240601};

    // The divisor n must not be 0.
    unsigned below(unsigned n) { return unsigned(rng()) % n; }
    // Both ends are included: between(1, 8) is 1 + below(8), so 1 to 8.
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
    // The size is tested between whole lines, so the stream never ends inside one and runs at most
    // 80 bytes over.
    while (out.size() < kStreamSize) {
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
        // From 0 to 79 visible characters; escape sequences are not counted in col.
        unsigned width = draw.below(80);
        for (unsigned col = 0; col < width;) {
            if (draw.below(3) == 0)
                append_sgr(out, draw);
            // Cut to what is left of the line: at width 10 and col 7 a drawn 6 becomes 3.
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
        // Keeps the run on its row: from column 78 at most 81 - 78 = 3 characters fit, in columns
        // 78, 79 and 80.
        append_text(out, draw, std::min(draw.between(1, 12), 81 - col));
    }
    return out;
}

}  // namespace

const std::string& stream(StreamKind kind)
{
    switch (kind) {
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
