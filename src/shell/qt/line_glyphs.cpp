#include "shell/qt/line_glyphs.h"

#include <QLineF>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "emulator/terminal_state.h"

namespace zem {

namespace {

// A box-drawing character: the weight of its arms, left, right, up and down
// (' ' none, 'l' light, 'h' heavy, 'd' double), the dashes its one line is
// broken into, and its form: ' ' arms meeting square, 'a' a light corner
// rounded, '/', '\\' or 'x' diagonals.
struct BoxGlyph {
    char32_t code;
    char arms[5];
    std::uint8_t dashes;
    char form;
};

constexpr char32_t kBoxFirst = 0x2500;

constexpr BoxGlyph kBoxGlyphs[] = {
    {0x2500, "ll  ", 0, ' '}, {0x2501, "hh  ", 0, ' '}, {0x2502, "  ll", 0, ' '}, {0x2503, "  hh", 0, ' '},
    {0x2504, "ll  ", 3, ' '}, {0x2505, "hh  ", 3, ' '}, {0x2506, "  ll", 3, ' '}, {0x2507, "  hh", 3, ' '},
    {0x2508, "ll  ", 4, ' '}, {0x2509, "hh  ", 4, ' '}, {0x250A, "  ll", 4, ' '}, {0x250B, "  hh", 4, ' '},
    {0x250C, " l l", 0, ' '}, {0x250D, " h l", 0, ' '}, {0x250E, " l h", 0, ' '}, {0x250F, " h h", 0, ' '},
    {0x2510, "l  l", 0, ' '}, {0x2511, "h  l", 0, ' '}, {0x2512, "l  h", 0, ' '}, {0x2513, "h  h", 0, ' '},
    {0x2514, " ll ", 0, ' '}, {0x2515, " hl ", 0, ' '}, {0x2516, " lh ", 0, ' '}, {0x2517, " hh ", 0, ' '},
    {0x2518, "l l ", 0, ' '}, {0x2519, "h l ", 0, ' '}, {0x251A, "l h ", 0, ' '}, {0x251B, "h h ", 0, ' '},
    {0x251C, " lll", 0, ' '}, {0x251D, " hll", 0, ' '}, {0x251E, " lhl", 0, ' '}, {0x251F, " llh", 0, ' '},
    {0x2520, " lhh", 0, ' '}, {0x2521, " hhl", 0, ' '}, {0x2522, " hlh", 0, ' '}, {0x2523, " hhh", 0, ' '},
    {0x2524, "l ll", 0, ' '}, {0x2525, "h ll", 0, ' '}, {0x2526, "l hl", 0, ' '}, {0x2527, "l lh", 0, ' '},
    {0x2528, "l hh", 0, ' '}, {0x2529, "h hl", 0, ' '}, {0x252A, "h lh", 0, ' '}, {0x252B, "h hh", 0, ' '},
    {0x252C, "ll l", 0, ' '}, {0x252D, "hl l", 0, ' '}, {0x252E, "lh l", 0, ' '}, {0x252F, "hh l", 0, ' '},
    {0x2530, "ll h", 0, ' '}, {0x2531, "hl h", 0, ' '}, {0x2532, "lh h", 0, ' '}, {0x2533, "hh h", 0, ' '},
    {0x2534, "lll ", 0, ' '}, {0x2535, "hll ", 0, ' '}, {0x2536, "lhl ", 0, ' '}, {0x2537, "hhl ", 0, ' '},
    {0x2538, "llh ", 0, ' '}, {0x2539, "hlh ", 0, ' '}, {0x253A, "lhh ", 0, ' '}, {0x253B, "hhh ", 0, ' '},
    {0x253C, "llll", 0, ' '}, {0x253D, "hlll", 0, ' '}, {0x253E, "lhll", 0, ' '}, {0x253F, "hhll", 0, ' '},
    {0x2540, "llhl", 0, ' '}, {0x2541, "lllh", 0, ' '}, {0x2542, "llhh", 0, ' '}, {0x2543, "hlhl", 0, ' '},
    {0x2544, "lhhl", 0, ' '}, {0x2545, "hllh", 0, ' '}, {0x2546, "lhlh", 0, ' '}, {0x2547, "hhhl", 0, ' '},
    {0x2548, "hhlh", 0, ' '}, {0x2549, "hlhh", 0, ' '}, {0x254A, "lhhh", 0, ' '}, {0x254B, "hhhh", 0, ' '},
    {0x254C, "ll  ", 2, ' '}, {0x254D, "hh  ", 2, ' '}, {0x254E, "  ll", 2, ' '}, {0x254F, "  hh", 2, ' '},
    {0x2550, "dd  ", 0, ' '}, {0x2551, "  dd", 0, ' '}, {0x2552, " d l", 0, ' '}, {0x2553, " l d", 0, ' '},
    {0x2554, " d d", 0, ' '}, {0x2555, "d  l", 0, ' '}, {0x2556, "l  d", 0, ' '}, {0x2557, "d  d", 0, ' '},
    {0x2558, " dl ", 0, ' '}, {0x2559, " ld ", 0, ' '}, {0x255A, " dd ", 0, ' '}, {0x255B, "d l ", 0, ' '},
    {0x255C, "l d ", 0, ' '}, {0x255D, "d d ", 0, ' '}, {0x255E, " dll", 0, ' '}, {0x255F, " ldd", 0, ' '},
    {0x2560, " ddd", 0, ' '}, {0x2561, "d ll", 0, ' '}, {0x2562, "l dd", 0, ' '}, {0x2563, "d dd", 0, ' '},
    {0x2564, "dd l", 0, ' '}, {0x2565, "ll d", 0, ' '}, {0x2566, "dd d", 0, ' '}, {0x2567, "ddl ", 0, ' '},
    {0x2568, "lld ", 0, ' '}, {0x2569, "ddd ", 0, ' '}, {0x256A, "ddll", 0, ' '}, {0x256B, "lldd", 0, ' '},
    {0x256C, "dddd", 0, ' '}, {0x256D, " l l", 0, 'a'}, {0x256E, "l  l", 0, 'a'}, {0x256F, "l l ", 0, 'a'},
    {0x2570, " ll ", 0, 'a'}, {0x2571, "    ", 0, '/'}, {0x2572, "    ", 0, '\\'}, {0x2573, "    ", 0, 'x'},
    {0x2574, "l   ", 0, ' '}, {0x2575, "  l ", 0, ' '}, {0x2576, " l  ", 0, ' '}, {0x2577, "   l", 0, ' '},
    {0x2578, "h   ", 0, ' '}, {0x2579, "  h ", 0, ' '}, {0x257A, " h  ", 0, ' '}, {0x257B, "   h", 0, ' '},
    {0x257C, "lh  ", 0, ' '}, {0x257D, "  lh", 0, ' '}, {0x257E, "hl  ", 0, ' '}, {0x257F, "  hl", 0, ' '},
};

// The table is found by code point: entry i holds kBoxFirst + i.
constexpr bool box_table_in_order()
{
    for (std::size_t i = 0; i < std::size(kBoxGlyphs); ++i)
        if (kBoxGlyphs[i].code != kBoxFirst + i)
            return false;
    return true;
}
static_assert(box_table_in_order() && std::size(kBoxGlyphs) == 0x80);

// A block character: up to two rectangles in eighths of the cell (left, top,
// right, bottom; an empty one is all zero), and how much of the colour they
// take (a shade lets the background through).
struct BlockGlyph {
    char32_t code;
    std::uint8_t rects[2][4];
    std::uint8_t alpha;
};

constexpr BlockGlyph kBlockGlyphs[] = {
    {0x2580, {{0, 0, 8, 4}, {}}, 255},           {0x2581, {{0, 7, 8, 8}, {}}, 255},
    {0x2582, {{0, 6, 8, 8}, {}}, 255},           {0x2583, {{0, 5, 8, 8}, {}}, 255},
    {0x2584, {{0, 4, 8, 8}, {}}, 255},           {0x2585, {{0, 3, 8, 8}, {}}, 255},
    {0x2586, {{0, 2, 8, 8}, {}}, 255},           {0x2587, {{0, 1, 8, 8}, {}}, 255},
    {0x2588, {{0, 0, 8, 8}, {}}, 255},           {0x2589, {{0, 0, 7, 8}, {}}, 255},
    {0x258A, {{0, 0, 6, 8}, {}}, 255},           {0x258B, {{0, 0, 5, 8}, {}}, 255},
    {0x258C, {{0, 0, 4, 8}, {}}, 255},           {0x258D, {{0, 0, 3, 8}, {}}, 255},
    {0x258E, {{0, 0, 2, 8}, {}}, 255},           {0x258F, {{0, 0, 1, 8}, {}}, 255},
    {0x2590, {{4, 0, 8, 8}, {}}, 255},           {0x2591, {{0, 0, 8, 8}, {}}, 64},
    {0x2592, {{0, 0, 8, 8}, {}}, 128},           {0x2593, {{0, 0, 8, 8}, {}}, 192},
    {0x2594, {{0, 0, 8, 1}, {}}, 255},           {0x2595, {{7, 0, 8, 8}, {}}, 255},
    {0x2596, {{0, 4, 4, 8}, {}}, 255},           {0x2597, {{4, 4, 8, 8}, {}}, 255},
    {0x2598, {{0, 0, 4, 4}, {}}, 255},           {0x2599, {{0, 0, 4, 8}, {4, 4, 8, 8}}, 255},
    {0x259A, {{0, 0, 4, 4}, {4, 4, 8, 8}}, 255}, {0x259B, {{0, 0, 8, 4}, {0, 4, 4, 8}}, 255},
    {0x259C, {{0, 0, 8, 4}, {4, 4, 8, 8}}, 255}, {0x259D, {{4, 0, 8, 4}, {}}, 255},
    {0x259E, {{4, 0, 8, 4}, {0, 4, 4, 8}}, 255}, {0x259F, {{4, 0, 8, 4}, {0, 4, 8, 8}}, 255},
};

// The scan-line characters: a light horizontal line at scan 1, 3, 7 or 9 of
// the nine (scan 5 is the box-drawing horizontal), in eighths from the top.
struct ScanGlyph {
    char32_t code;
    std::uint8_t eighths;
};

constexpr ScanGlyph kScanGlyphs[] = {{0x23BA, 0}, {0x23BB, 2}, {0x23BC, 6}, {0x23BD, 8}};

template <typename Glyph, std::size_t N>
const Glyph* find_glyph(const Glyph (&table)[N], char32_t code)
{
    for (const Glyph& g : table)
        if (g.code == code)
            return &g;
    return nullptr;
}

const BoxGlyph* box_glyph(char32_t code)
{
    return code >= kBoxFirst && code < kBoxFirst + std::size(kBoxGlyphs) ? &kBoxGlyphs[code - kBoxFirst] : nullptr;
}

// A stretch of pixels across a line: [lo, hi).
struct Band {
    int lo = 0;
    int hi = 0;
};

// The width of an arm of the weight, whose light stroke is t wide.
int weight_width(char weight, int t)
{
    switch (weight) {
    case 'l': return t;
    case 'h': return 2 * t;
    case 'd': return 3 * t;  // two light strokes and a light stroke's gap
    default: return 0;
    }
}

Band centred(int start, int length, int width)
{
    const int lo = start + (length - width) / 2;
    return {lo, lo + width};
}

// One axis of a box-drawing character: its arms toward lower and higher
// positions along the axis, and the arms across it that they meet. Strokes
// are given as (along_lo, along_hi, across_lo, across_hi).
struct Axis {
    char neg, pos;    // the arms along the axis
    char pneg, ppos;  // the arms across it, on the lower and the higher side
    int start, length;            // along
    int across_start, across_length;
    int t, t_across;  // light stroke widths of the arms along and of those across
};

template <typename Fill>
void draw_axis(const Axis& a, std::uint8_t dashes, Fill fill)
{
    const int end = a.start + a.length;
    const int mid = a.start + a.length / 2;
    const Band bn = centred(a.start, a.length, weight_width(a.pneg, a.t_across));
    const Band bp = centred(a.start, a.length, weight_width(a.ppos, a.t_across));
    const auto strokes = [&](char weight, auto with_stroke) {
        const Band own = centred(a.across_start, a.across_length, weight_width(weight, a.t));
        if (weight == 'd') {
            with_stroke(-1, own.lo, own.lo + a.t);
            with_stroke(1, own.hi - a.t, own.hi);
        } else {
            with_stroke(0, own.lo, own.hi);
        }
    };
    if (dashes != 0) {
        strokes(a.neg, [&](int, int lo, int hi) {
            for (int i = 0; i < dashes; ++i) {
                const int from = a.start + a.length * i / dashes;
                const int to = a.start + a.length * (i + 1) / dashes;
                const int gap = std::max(1, (to - from) / 4);
                fill(from + gap / 2, to - (gap - gap / 2), lo, hi);
            }
        });
        return;
    }
    // A double line meets the arms across it stroke by stroke: its stroke on
    // one side runs to the nearer stroke of the arm on that side, or on to
    // the far edge of the arm on the other side when there is none.
    const auto near_end = [&](char w, Band b) { return w == 'd' ? b.lo + a.t_across : b.hi; };
    const auto near_start = [&](char w, Band b) { return w == 'd' ? b.hi - a.t_across : b.lo; };
    const bool across = a.pneg != ' ' || a.ppos != ' ';
    // A single line ends against a double line that runs on through, and
    // crosses it when it goes on itself. An arm that is absent across has an
    // empty band in the middle, which the far edge of the other passes.
    const bool through_double = a.pneg == 'd' && a.ppos == 'd';
    if (a.neg != ' ')
        strokes(a.neg, [&](int side, int lo, int hi) {
            int to = mid;
            if (side < 0 && across)
                to = a.pneg != ' ' ? near_end(a.pneg, bn) : bp.hi;
            else if (side > 0 && across)
                to = a.ppos != ' ' ? near_end(a.ppos, bp) : bn.hi;
            else if (side == 0 && across)
                to = through_double && a.pos == ' ' ? near_end(a.pneg, bn) : std::max(bn.hi, bp.hi);
            fill(a.start, to, lo, hi);
        });
    if (a.pos != ' ')
        strokes(a.pos, [&](int side, int lo, int hi) {
            int from = mid;
            if (side < 0 && across)
                from = a.pneg != ' ' ? near_start(a.pneg, bn) : bp.lo;
            else if (side > 0 && across)
                from = a.ppos != ' ' ? near_start(a.ppos, bp) : bn.lo;
            else if (side == 0 && across)
                from = through_double && a.neg == ' ' ? near_start(a.pneg, bn) : std::min(bn.lo, bp.lo);
            fill(from, end, lo, hi);
        });
}

// Light strokes: about a twentieth of the row, at least a pixel; a
// double-size row widens them as it widens glyphs.
struct Strokes {
    int across;  // width of a vertical stroke
    int down;    // height of a horizontal stroke
};

void draw_arms(QPainter& painter, const QColor& colour, const QRect& box, const BoxGlyph& g, Strokes s)
{
    const char* arms = g.arms;
    const Axis horizontal{arms[0], arms[1], arms[2], arms[3], box.left(), box.width(), box.top(), box.height(), s.down,
                          s.across};
    draw_axis(horizontal, g.dashes,
              [&](int x0, int x1, int y0, int y1) { painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), colour); });
    const Axis vertical{arms[2], arms[3], arms[0], arms[1], box.top(), box.height(), box.left(), box.width(), s.across,
                        s.down};
    draw_axis(vertical, g.dashes,
              [&](int y0, int y1, int x0, int x1) { painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), colour); });
}

// A rounded corner: straight from the two edges, curving where they meet.
void draw_arc(QPainter& painter, const QColor& colour, const QRect& box, const BoxGlyph& g, Strokes s)
{
    const Band h = centred(box.top(), box.height(), s.down);
    const Band v = centred(box.left(), box.width(), s.across);
    const qreal cx = (v.lo + v.hi) / 2.0;
    const qreal cy = (h.lo + h.hi) / 2.0;
    const qreal r = std::min(box.width(), box.height()) / 2.0;
    const int dx = g.arms[1] == 'l' ? 1 : -1;  // the side of the horizontal arm
    const int dy = g.arms[3] == 'l' ? 1 : -1;  // and of the vertical one
    const qreal edge_x = dx > 0 ? box.left() + box.width() : box.left();
    const qreal edge_y = dy > 0 ? box.top() + box.height() : box.top();
    QPainterPath path(QPointF(edge_x, cy));
    path.lineTo(cx + dx * r, cy);
    path.quadTo(cx, cy, cx, cy + dy * r);
    path.lineTo(cx, edge_y);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(colour, (s.across + s.down) / 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

// Corner to corner, so diagonals run on into the cells beside and below.
void draw_diagonals(QPainter& painter, const QColor& colour, const QRect& box, char form, Strokes s)
{
    const qreal width = (s.across + s.down) / 2.0;
    const QRectF r(box);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    // Drawn on past the corners, where the clip ends them square.
    const auto line = [&](QPointF from, QPointF to) {
        const QPointF past = (to - from) / QLineF(from, to).length() * width;
        painter.drawLine(from - past, to + past);
    };
    if (form == '/' || form == 'x')
        line(r.bottomLeft(), r.topRight());
    if (form == '\\' || form == 'x')
        line(r.topLeft(), r.bottomRight());
}

void draw_block(QPainter& painter, const QColor& colour, const QRect& box, const BlockGlyph& g)
{
    QColor c = colour;
    c.setAlpha(g.alpha);
    const auto at = [](int start, int length, int eighths) { return start + length * eighths / 8; };
    for (const auto& r : g.rects) {
        const int x0 = at(box.left(), box.width(), r[0]);
        const int y0 = at(box.top(), box.height(), r[1]);
        const int x1 = at(box.left(), box.width(), r[2]);
        const int y1 = at(box.top(), box.height(), r[3]);
        if (x1 > x0 && y1 > y0)
            painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), c);
    }
}

void draw_scan_line(QPainter& painter, const QColor& colour, const QRect& box, const ScanGlyph& g, Strokes s)
{
    const int y = std::clamp(box.top() + box.height() * g.eighths / 8 - s.down / 2, box.top(),
                             box.top() + box.height() - s.down);
    painter.fillRect(QRect(box.left(), y, box.width(), s.down), colour);
}

}  // namespace

bool is_line_glyph(char32_t code)
{
    return box_glyph(code) != nullptr || find_glyph(kBlockGlyphs, code) != nullptr ||
           find_glyph(kScanGlyphs, code) != nullptr;
}

void draw_line_glyph(QPainter& painter, char32_t code, const QColor& colour, const QRect& cells, std::uint8_t line_size)
{
    // The shape is drawn whole over both rows of a double-height line; each
    // row shows its half.
    QRect box = cells;
    const bool tall = (line_size & kDoubleHeight) != 0;
    if (tall) {
        box.setHeight(2 * cells.height());
        if (line_size & kDoubleHeightBottom)
            box.moveTop(cells.top() - cells.height());
    }
    const int light = std::max(1, int(std::lround(cells.height() / 19.0)));
    const Strokes s{light * ((line_size & kDoubleWidth) ? 2 : 1), light * (tall ? 2 : 1)};
    // Saved for the clip and for the antialiasing of curves and diagonals.
    painter.save();
    painter.setClipRect(cells, Qt::IntersectClip);
    if (const BoxGlyph* g = box_glyph(code)) {
        if (g->form == 'a')
            draw_arc(painter, colour, box, *g, s);
        else if (g->form != ' ')
            draw_diagonals(painter, colour, box, g->form, s);
        else
            draw_arms(painter, colour, box, *g, s);
    } else if (const BlockGlyph* b = find_glyph(kBlockGlyphs, code)) {
        draw_block(painter, colour, box, *b);
    } else if (const ScanGlyph* l = find_glyph(kScanGlyphs, code)) {
        draw_scan_line(painter, colour, box, *l, s);
    }
    painter.restore();
}

}  // namespace zem
