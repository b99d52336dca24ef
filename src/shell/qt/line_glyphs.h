// Box-drawing, block and scan-line characters drawn as shapes that fill
// their cells, so lines meet the cell edges and run on into the next cell
// at any font size, instead of glyphs from the font that leave seams.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

#include <cstdint>

namespace zem {

// Whether the view draws the character itself.
bool is_line_glyph(char32_t code);

// Draws the character over its cells (two on a double-width row) on a row
// of the given line size; a double-height row shows its half of the shape.
void draw_line_glyph(QPainter& painter, char32_t code, const QColor& colour, const QRect& cells,
                     std::uint8_t line_size);

}  // namespace zem
