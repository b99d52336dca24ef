/*
 * Paints the cell screen held in vio and passes keys and size changes to the client window as
 * messages. Painting uses a private copy, shown_ and cursor_, and not vio itself. flush() compares
 * vio with that copy, takes over what differs and asks Qt to repaint just those rectangles;
 * paintEvent later draws from the copy. A change in vio therefore stays off the screen until
 * flush() or invalidate_all() is called, and flush() looks only at rows marked in
 * vio.changed_rows.
 */
#include "shell/qt/terminal_view.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

#include "emulator/cp437.h"
#include "shell/qt/key_events.h"

namespace zem {

namespace {

constexpr int kFontPixels = 16;
constexpr std::uint16_t kCursorHidden = 0xFFFF;

// The sixteen colours of the PC text attribute.
const QRgb kTextColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct FillColour {
    int index;
    QRgb rgb;
};

const FillColour kFillColours[] = {
    {CLR_BLACK, 0x000000},    {CLR_WHITE, 0xFFFFFF},     {CLR_YELLOW, 0xFFFF00},
    {CLR_DARKBLUE, 0x000080}, {CLR_DARKRED, 0x800000},   {CLR_DARKPINK, 0x800080},
    {CLR_DARKGREEN, 0x008000}, {CLR_DARKCYAN, 0x008080},
};

// An index that is not in the table gives the first entry, black, so that entry must stay in
// front.
QColor fill_colour(int index)
{
    for (const FillColour& f : kFillColours)
        if (f.index == index)
            return QColor(f.rgb);
    return QColor(kFillColours[0].rgb);
}

// ext counts as well, because the underline is kept there and can change while character and
// colours stay the same.
bool same_cell(const ScreenCell& a, const ScreenCell& b)
{
    return a.ch == b.ch && a.attr == b.attr && a.ext == b.ext;
}

QString glyph(std::uint8_t ch)
{
    return QString::fromUcs4(&cp437_unicode[ch], 1);
}

}  // namespace

TerminalView::TerminalView(Hwnd client, QWidget* parent) : QWidget(parent), client_(client), margin_(fill_colour(CLR_BLACK))
{
    font_ = QFont("DejaVu Sans Mono");
    font_.setPixelSize(kFontPixels);
    font_.setStyleHint(QFont::Monospace);
    font_.setFixedPitch(true);
    font_.setKerning(false);
    const QFontMetrics metrics(font_);
    // Every column gets the advance of one letter, and glyphs are drawn cell by cell, so columns
    // line up whatever a single glyph measures.
    cell_width_ = metrics.horizontalAdvance(QLatin1Char('M'));
    cell_height_ = metrics.height();
    ascent_ = metrics.ascent();
    // Qt then skips clearing the background, which paintEvent must make up for by filling both
    // cells and margin.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The copy starts equal to vio, so the first flush finds only what changes after this point.
    for (int r = 0; r < kRows; ++r)
        std::copy_n(vio_row(r), kCols, shown_ + r * kCols);
    cursor_ = vio_cursor();
}

// A cursor outside the screen counts as hidden, so cursor_rect gives no rectangle beyond the grid.
TerminalView::ShownCursor TerminalView::vio_cursor() const
{
    return {vio.cursor_row, vio.cursor_col,
            vio.cursor_type.attr != kCursorHidden && vio_in_screen(vio.cursor_row, vio.cursor_col)};
}

// Row and column count from 0 at the top left: with cells of 10 by 19 pixels, row 2, column 3
// starts at x 30, y 38.
QRect TerminalView::cell_rect(int row, int col) const
{
    return {col * cell_width_, row * cell_height_, cell_width_, cell_height_};
}

QRect TerminalView::cursor_rect(const ShownCursor& cursor) const
{
    return cursor.shown ? cell_rect(cursor.row, cursor.col) : QRect();
}

QSize TerminalView::sizeHint() const
{
    return {kCols * cell_width_, kRows * cell_height_};
}

void TerminalView::flush()
{
    // Bit r stands for row r. The mask is taken and cleared at once, so later writes are marked
    // for the next flush.
    const std::uint32_t rows = vio.changed_rows;
    vio.changed_rows = 0;
    for (int r = 0; r < kRows; ++r) {
        if (!(rows & (1u << r)))
            continue;
        const ScreenCell* now = vio_row(r);
        ScreenCell* shown = shown_ + r * kCols;
        int first = 0;
        while (first < kCols && same_cell(now[first], shown[first]))
            ++first;
        // A row may be marked although its cells ended up the same; it needs no repaint.
        if (first == kCols)
            continue;
        int last = kCols - 1;
        // This needs no lower bound, since the cell at first differs and stops it. Changes in
        // columns 5 and 9 give one rectangle over columns 5 to 9.
        while (same_cell(now[last], shown[last]))
            --last;
        std::copy(now + first, now + last + 1, shown + first);
        update(cell_rect(r, first).united(cell_rect(r, last)));
    }
    const ShownCursor cursor = vio_cursor();
    vio.cursor_changed = false;
    if (cursor.shown != cursor_.shown || cursor.row != cursor_.row || cursor.col != cursor_.col) {
        // Both places need a repaint: the old one loses the inverse cell, the new one gains it. A
        // hidden cursor has an empty rectangle, for which update does nothing.
        update(cursor_rect(cursor_));
        cursor_ = cursor;
        update(cursor_rect(cursor_));
    }
}

// Takes over all rows without comparing and clears the change marks, so the next flush does not
// repeat the work.
void TerminalView::invalidate_all()
{
    for (int r = 0; r < kRows; ++r)
        std::copy_n(vio_row(r), kCols, shown_ + r * kCols);
    vio.changed_rows = 0;
    vio.cursor_changed = false;
    cursor_ = vio_cursor();
    update();
}

void TerminalView::fill(int colour_index)
{
    margin_ = fill_colour(colour_index);
    // The grid is left out, as a new margin colour does not alter the cells.
    update(QRegion(rect()).subtracted(QRect(QPoint(0, 0), sizeHint())));
}

void TerminalView::paint_cell(QPainter& painter, int row, int col, bool inverse)
{
    const ScreenCell& cell = shown_[row * kCols + col];
    // The low four bits are the foreground and the high four the background: 0x1F gives entry 15,
    // white, on entry 1, blue.
    QColor fg(kTextColours[cell.attr & 0x0F]);
    QColor bg(kTextColours[cell.attr >> 4]);
    if (inverse)
        std::swap(fg, bg);
    const QRect r = cell_rect(row, col);
    painter.fillRect(r, bg);
    if (cell.ch != ' ' && cell.ch != 0) {
        painter.setPen(fg);
        painter.drawText(QPoint(r.left(), r.top() + ascent_), glyph(cell.ch));
    }
    // The line lies one pixel below the baseline and uses fg after the swap, so it stays visible
    // under the cursor.
    if (cell.ext & kUnderline)
        painter.fillRect(r.left(), r.top() + ascent_ + 1, cell_width_, 1, fg);
}

void TerminalView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setFont(font_);
    const QRect grid(QPoint(0, 0), sizeHint());
    const QRegion margin = event->region().subtracted(grid);
    for (const QRect& r : margin)
        painter.fillRect(r, margin_);
    // The bounding rectangle of the dirty region is turned into whole cells, so a cell touched at
    // one edge is drawn in full.
    const QRect dirty = event->rect().intersected(grid);
    if (dirty.isEmpty())
        return;
    const int top = dirty.top() / cell_height_;
    const int bottom = std::min(kRows - 1, dirty.bottom() / cell_height_);
    const int left = dirty.left() / cell_width_;
    const int right = std::min(kCols - 1, dirty.right() / cell_width_);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            paint_cell(painter, r, c, cursor_.shown && r == cursor_.row && c == cursor_.col);
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first resize has an old size of -1 by -1, which would become 65535 in the 16-bit halves;
    // 0 by 0 is sent instead.
    const QSize old = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
    ws_send_msg(client_, WM_SIZE, make_param(std::uint16_t(old.width()), std::uint16_t(old.height())),
                make_param(std::uint16_t(width()), std::uint16_t(height())));
    ws_send_msg(client_, WM_ERASEBACKGROUND);
}

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    post_key(client_, *event);
    event->accept();
}

void TerminalView::keyReleaseEvent(QKeyEvent* event)
{
    post_key(client_, *event);
    event->accept();
}

// Qt asks this first when Tab is pressed; false lets the key go on to keyPressEvent.
bool TerminalView::focusNextPrevChild(bool)
{
    return false;
}

}  // namespace zem
