/*
 * Translates host bytes to code page 437 through term.xlat, whose lower 128 entries hold the set
 * invoked into GL and whose upper 128 the one in GR. The source tables are built at compile time;
 * designating a set into an invoked slot, or invoking a slot, copies a whole table into the half
 * concerned, which leaves one lookup per byte. Code that writes g_sets, gl_index or gr_index
 * directly, as restore_cursor does, must call reload_xlat afterwards.
 */
#include "emulator/charsets.h"

#include <cstring>

#include "emulator/terminal_state.h"

namespace zem {

namespace {

using Table = std::uint8_t[128];

constexpr void fill_identity(std::uint8_t* t)
{
    for (int i = 0; i < 128; ++i)
        t[i] = std::uint8_t(i);
}

struct Pair {
    std::uint8_t position;
    std::uint8_t glyph;
};

// Line drawing and symbols of the special graphics set, by their ASCII position.
constexpr Pair kDecGraphics[] = {
    {0x60, 0x04}, {0x61, 0xB0}, {0x66, 0xF8}, {0x67, 0xF1}, {0x6A, 0xD9}, {0x6B, 0xBF},
    {0x6C, 0xDA}, {0x6D, 0xC0}, {0x6E, 0xC5}, {0x71, 0xC4}, {0x74, 0xC3}, {0x75, 0xB4},
    {0x76, 0xC1}, {0x77, 0xC2}, {0x78, 0xB3}, {0x79, 0xF3}, {0x7A, 0xF2}, {0x7B, 0xE3},
    {0x7C, 0xF7}, {0x7D, 0x9C}, {0x7E, 0xFA},
};

// The supplemental set by the byte it serves in GR.
constexpr Pair kDecSupplemental[] = {
    {0xA0, 0xB1}, {0xA1, 0xAD}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xA5, 0x9D}, {0xA7, 0x15},
    {0xAA, 0xA6}, {0xAB, 0xAE}, {0xB1, 0xF1}, {0xB2, 0xFD}, {0xB5, 0xE6}, {0xB6, 0x14},
    {0xB7, 0xFA}, {0xBA, 0xA7}, {0xBB, 0xAF}, {0xBC, 0xAC}, {0xBD, 0xAB}, {0xBF, 0xA8},
    {0xC2, 0x8F}, {0xC3, 0x8E}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC6, 0x91}, {0xC7, 0x80},
    {0xC8, 0x90}, {0xC9, 0x90}, {0xCA, 0x90}, {0xCB, 0x90}, {0xCC, 0x8D}, {0xCE, 0x8C},
    {0xCF, 0x8B}, {0xD1, 0xA5}, {0xD2, 0x95}, {0xD3, 0xA2}, {0xD4, 0x93}, {0xD6, 0x99},
    {0xD8, 0xED}, {0xD9, 0x97}, {0xDA, 0xA3}, {0xDB, 0x96}, {0xDC, 0x81}, {0xDD, 0x98},
    {0xE0, 0x85}, {0xE1, 0xA0}, {0xE2, 0x83}, {0xE3, 0x83}, {0xE4, 0x84}, {0xE5, 0x86},
    {0xE7, 0x87}, {0xE8, 0x8A}, {0xE9, 0x82}, {0xEA, 0x88}, {0xEB, 0x89}, {0xEC, 0x8D},
    {0xED, 0xA1}, {0xEE, 0x8C}, {0xEF, 0x8B}, {0xF1, 0xA4}, {0xF2, 0x95}, {0xF3, 0xA2},
    {0xF4, 0x93}, {0xF5, 0x93}, {0xF6, 0x94}, {0xF8, 0xED}, {0xF9, 0x97}, {0xFA, 0xA3},
    {0xFB, 0x96}, {0xFC, 0x81}, {0xFD, 0x98}, {0xFF, 0xB1},
};

struct Tables {
    std::uint8_t t[kCharsetCount][128]{};
};

constexpr Tables build_tables()
{
    Tables all;
    fill_identity(all.t[kAsciiSet]);
    fill_identity(all.t[kUkSet]);
    all.t[kUkSet][0x23] = 0x9C;  // pound sign

    std::uint8_t* g = all.t[kDecGraphicsSet];
    fill_identity(g);
    // Positions from 0x5F up start blank, so one that kDecGraphics leaves out, such as 0x62, shows
    // a space instead of a letter.
    for (int i = 0x5F; i < 128; ++i)
        g[i] = ' ';
    for (Pair p : kDecGraphics)
        g[p.position] = p.glyph;

    std::uint8_t* s = all.t[kDecSupplementalSet];
    for (int i = 0; i < 128; ++i) {
        int byte = i + 0x80;
        // Index 0x04 serves byte 0x84, which keeps its value; index 0x00, byte 0x80, gets a space.
        bool own = (byte >= 0x84 && byte <= 0x97) || (byte >= 0x9B && byte <= 0x9F);
        s[i] = own ? std::uint8_t(byte) : ' ';
    }
    // The mask turns the GR byte into an index: 0xE9 lands at 0x69 and yields 0x82.
    for (Pair p : kDecSupplemental)
        s[p.position & 0x7F] = p.glyph;
    return all;
}

constexpr Tables kTables = build_tables();

// An unlisted final selects the UK table, so the result is a valid index into charset_tables for
// every byte.
CharsetId table_for(std::uint8_t final_byte)
{
    switch (final_byte) {
    case '0': return kDecGraphicsSet;
    case '<': return kDecSupplementalSet;
    case 'B': return kAsciiSet;
    default: return kUkSet;
    }
}

// half is 0 for GL and 1 for GR. gl_is_ascii must change together with the lower half, because
// display_run skips the translation when it is set.
void load_half(int half, int g)
{
    std::memcpy(term.xlat + 128 * half, charset_tables[term.g_sets[g]], 128);
    if (half == 0)
        term.gl_is_ascii = term.g_sets[g] == kAsciiSet;
}

}  // namespace

const std::uint8_t (&charset_tables)[kCharsetCount][128] = kTables.t;

void init_charsets()
{
    term.g_sets[0] = kAsciiSet;
    term.g_sets[1] = kAsciiSet;
    term.g_sets[2] = kDecSupplementalSet;
    term.g_sets[3] = kAsciiSet;
    term.gl_index = 0;
    term.gr_index = 2;
    reload_xlat();
}

// One slot can be in GL and GR at once, so both are tested; a slot in neither waits for a shift to
// load it.
void designate_charset(int g, std::uint8_t final_byte)
{
    term.g_sets[g] = table_for(final_byte);
    if (term.gl_index == g)
        load_half(0, g);
    if (term.gr_index == g)
        load_half(1, g);
}

void invoke_gl(int g)
{
    term.gl_index = std::int16_t(g);
    load_half(0, g);
}

void invoke_gr(int g)
{
    term.gr_index = std::int16_t(g);
    load_half(1, g);
}

void reload_xlat()
{
    load_half(0, term.gl_index);
    load_half(1, term.gr_index);
}

}  // namespace zem
