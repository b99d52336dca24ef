#include "shell/qt/terminal_view.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>

#include "clip/selection.h"
#include "emulator/cp437.h"
#include "emulator/terminal_state.h"
#include "emulator/unicode_cells.h"
#include "shell/qt/history_scroll_bar.h"
#include "shell/qt/key_events.h"
#include "shell/qt/line_glyphs.h"
#include "shell/qt/window_width.h"
#include "shell/scroll_view.h"

namespace zem {

namespace {

constexpr int kFontPixels = 16;  // the size the window opens with
constexpr int kMinFontPixels = 6;
constexpr int kMaxFontPixels = 256;
constexpr std::uint16_t kCursorHidden = 0xFFFF;
// Changed cells this close together are repainted as one rectangle.
constexpr int kSpanGap = 4;
// Blinking text shows and hides each half second, while the window is
// active and someone has used it in the last minute.
constexpr int kBlinkMs = 500;
constexpr qint64 kBlinkIdleMs = 60000;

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

bool same_cell(const ScreenCell& a, const ScreenCell& b)
{
    return a.ch == b.ch && a.attr == b.attr && a.ext == b.ext && a.look == b.look && a.uc == b.uc;
}

bool blank_char(const ScreenCell& c)
{
    return (c.ch == ' ' || c.ch == 0) && c.uc == 0;
}

// The text a cell shows: its character with its marks.
QString cell_text(const ScreenCell& cell)
{
    char32_t single = 0;
    const std::u32string_view chars = cell_chars(cell, single);
    return QString::fromUcs4(chars.data(), qsizetype(chars.size()));
}

QFont cell_font(int pixels, bool bold)
{
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(pixels);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setKerning(false);
    font.setBold(bold);
    return font;
}

QSize grid_size(int pixels, int cols)
{
    const QFontMetrics metrics(cell_font(pixels, false));
    return {cols * metrics.horizontalAdvance(QLatin1Char('M')), kRows * metrics.height()};
}

}  // namespace

TerminalView::TerminalView(Hwnd client, QWidget* parent) : QWidget(parent), client_(client), margin_(fill_colour(CLR_BLACK))
{
    cols_ = vio.cols;
    set_font_pixels(kFontPixels);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    invalidate_all();
    blink_timer_.setInterval(kBlinkMs);
    QObject::connect(&blink_timer_, &QTimer::timeout, this, [this] { blink(); });
    last_input_.start();
}

void TerminalView::set_font_pixels(int pixels)
{
    font_pixels_ = pixels;
    font_ = cell_font(pixels, false);
    bold_font_ = cell_font(pixels, true);
    const QFontMetrics metrics(font_);
    cell_width_ = metrics.horizontalAdvance(QLatin1Char('M'));
    cell_height_ = metrics.height();
    ascent_ = metrics.ascent();
    // Each glyph of a run then advances exactly one cell, so a run of text
    // drawn at once stands on the cells as single glyphs would.
    for (QFont* font : {&font_, &bold_font_})
        font->setLetterSpacing(QFont::AbsoluteSpacing,
                               cell_width_ - QFontMetricsF(*font).horizontalAdvance(QLatin1Char('M')));
}

// The largest font whose cells fit the window; the rest is margin round them.
void TerminalView::fit_font()
{
    int low = kMinFontPixels;
    int high = kMaxFontPixels;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        const QSize grid = grid_size(middle, cols_);
        if (grid.width() <= width() && grid.height() <= height())
            low = middle;
        else
            high = middle - 1;
    }
    if (low != font_pixels_)
        set_font_pixels(low);
    origin_ = QPoint(std::max(0, (width() - cols_ * cell_width_) / 2), std::max(0, (height() - kRows * cell_height_) / 2));
}

// The window widens to show the new columns at the font it has; where the
// desktop has no room, the font narrows instead. Back to the narrow screen,
// the window takes the size it had before, and with it its font.
void TerminalView::follow_width()
{
    const bool wider = vio.cols > cols_;
    cols_ = vio.cols;
    QSize wanted = narrow_size_;
    if (wider) {
        narrow_size_ = size();
        wanted = QSize(std::max(width(), grid_size(font_pixels_, cols_).width()), height());
    } else if (!wanted.isValid()) {
        wanted = grid_size(font_pixels_, cols_).expandedTo(QSize(0, height()));
    }
    updateGeometry();
    fit_font();
    update();
    resize_window_for_view(this, wanted);
}

QRect TerminalView::grid_rect() const
{
    return {origin_, QSize(cols_ * cell_width_, kRows * cell_height_)};
}

QRect TerminalView::span_rect(int row, int first, int last) const
{
    return {origin_.x() + first * cell_width_, origin_.y() + row * cell_height_, (last - first + 1) * cell_width_,
            cell_height_};
}

QRect TerminalView::cell_rect(int row, int col) const
{
    return span_rect(row, col, col);
}

void TerminalView::cell_at(QPoint at, int& row, int& col) const
{
    const QPoint in = at - origin_;
    row = std::clamp(in.y() / std::max(1, cell_height_), 0, kRows - 1);
    col = std::clamp(in.x() / std::max(1, cell_width_), 0, cols_ - 1);
}

// Back in the history the cursor goes down with its row, out of the view.
TerminalView::ShownCursor TerminalView::vio_cursor() const
{
    const int row = vio.cursor_row + scroll_back();
    return {row, vio.cursor_col,
            vio.cursor_type.attr != kCursorHidden && vio_in_screen(row, vio.cursor_col)};
}

// A character of a double-width row takes both of its cells, the cursor too.
QRect TerminalView::cursor_rect(const ShownCursor& cursor) const
{
    if (!cursor.shown)
        return {};
    if (shown_size_[cursor.row] & kDoubleWidth)
        return span_rect(cursor.row, cursor.col & ~1, cursor.col | 1);
    return cell_rect(cursor.row, cursor.col);
}

// The cursor and the selection show inverse; the cursor on the selection
// shows as the text round it.
bool TerminalView::inverse_at(int row, int col) const
{
    const bool selected = selection_contains(shown_top_ + row, col);
    if (!cursor_.shown || row != cursor_.row)
        return selected;
    return selected != ((shown_size_[row] & kDoubleWidth) ? (col >> 1) == (cursor_.col >> 1) : col == cursor_.col);
}

QSize TerminalView::sizeHint() const
{
    return grid_size(kFontPixels, cols_);
}

QSize TerminalView::minimumSizeHint() const
{
    return grid_size(kMinFontPixels, cols_);
}

void TerminalView::flush()
{
    if (vio.cols != cols_) {
        follow_width();
        invalidate_all();
        return;
    }
    const std::uint32_t changed = vio.changed_rows;
    vio.changed_rows = 0;
    if (changed != 0 && selection_overwritten())
        update();
    // Back in the history, or just come from there, every row is compared.
    const std::int64_t top = scroll_top_line();
    const std::uint32_t rows = top != shown_top_ || scroll_back() != 0 ? kAllRows : changed;
    if (top != shown_top_ && selection.active)
        update();  // the selection moves with its lines
    shown_top_ = top;
    for (int r = 0; r < kRows; ++r) {
        ScreenCell buffer[kCols];
        std::uint8_t size = 0;
        const ScreenCell* now = shown_row(r, buffer, size);
        if (size != shown_size_[r]) {
            // The same cells at another size: the whole row again.
            shown_size_[r] = size;
            std::copy_n(now, cols_, shown_ + r * kCols);
            count_blinking(r);
            update(span_rect(r, 0, cols_ - 1));
        } else if (rows & (1u << r)) {
            flush_row(r, now);
        }
    }
    const ShownCursor cursor = vio_cursor();
    vio.cursor_changed = false;
    if (cursor.shown != cursor_.shown || cursor.row != cursor_.row || cursor.col != cursor_.col) {
        update(cursor_rect(cursor_));
        cursor_ = cursor;
        update(cursor_rect(cursor_));
    }
    update_blink_timer();
    if (scroll_bar_)
        scroll_bar_->sync();
}

// Each stretch of changed cells is a rectangle of its own to repaint.
void TerminalView::flush_row(int row, const ScreenCell* now)
{
    ScreenCell* shown = shown_ + row * kCols;
    const bool wide = shown_size_[row] & kDoubleWidth;
    bool changed = false;
    for (int col = 0; col < cols_;) {
        if (same_cell(now[col], shown[col])) {
            ++col;
            continue;
        }
        int last = col;
        for (int c = col + 1; c < cols_ && c - last <= kSpanGap; ++c)
            if (!same_cell(now[c], shown[c]))
                last = c;
        std::copy(now + col, now + last + 1, shown + col);
        if (wide) {
            col &= ~1;
            last |= 1;
        }
        update(span_rect(row, col, last));
        changed = true;
        col = last + 1;
    }
    if (changed)
        count_blinking(row);
}

void TerminalView::count_blinking(int row)
{
    const ScreenCell* cells = shown_ + row * kCols;
    blinking_[row] = int(std::count_if(cells, cells + cols_, [](const ScreenCell& c) {
        return (c.look & kLookBlink) && (!blank_char(c) || (c.ext & kUnderline));
    }));
}

void TerminalView::invalidate_all()
{
    shown_top_ = scroll_top_line();
    for (int r = 0; r < kRows; ++r) {
        ScreenCell buffer[kCols];
        std::copy_n(shown_row(r, buffer, shown_size_[r]), cols_, shown_ + r * kCols);
        count_blinking(r);
    }
    vio.changed_rows = 0;
    vio.cursor_changed = false;
    cursor_ = vio_cursor();
    update();
    update_blink_timer();
    if (scroll_bar_)
        scroll_bar_->sync();
}

void TerminalView::fill(int colour_index)
{
    margin_ = fill_colour(colour_index);
    update(QRegion(rect()).subtracted(grid_rect()));
}

void TerminalView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect grid = grid_rect();
    for (const QRect& r : event->region().subtracted(grid))
        painter.fillRect(r, margin_);
    for (const QRect& r : event->region()) {
        const QRect dirty = r.intersected(grid).translated(-origin_);
        if (dirty.isEmpty())
            continue;
        const int bottom = std::min(kRows - 1, dirty.bottom() / cell_height_);
        const int left = dirty.left() / cell_width_;
        const int right = std::min(cols_ - 1, dirty.right() / cell_width_);
        for (int row = dirty.top() / cell_height_; row <= bottom; ++row)
            paint_span(painter, row, left, right);
    }
}

// The backgrounds of the cells, a rectangle per colour, then their text.
void TerminalView::paint_span(QPainter& painter, int row, int first, int last)
{
    const ScreenCell* cells = shown_ + row * kCols;
    // Both halves of a wide character, which is drawn from its left one.
    if (first > 0 && (cells[first].ext & kWideRight))
        --first;
    if (last + 1 < kCols && (cells[last].ext & kWideLeft))
        ++last;
    const auto background = [&](int col) {
        return kTextColours[inverse_at(row, col) ? cells[col].attr & 0x0F : cells[col].attr >> 4];
    };
    for (int col = first; col <= last;) {
        const QRgb bg = background(col);
        int end = col;
        while (end < last && background(end + 1) == bg)
            ++end;
        painter.fillRect(span_rect(row, col, end), QColor(bg));
        col = end + 1;
    }
    paint_text(painter, row, first, last);
}

// Characters of one look are drawn as one text; the blanks between them go
// with them unless the text is underlined.
void TerminalView::paint_text(QPainter& painter, int row, int first, int last)
{
    const ScreenCell* cells = shown_ + row * kCols;
    const int step = (shown_size_[row] & kDoubleWidth) ? 2 : 1;
    QString run;
    qsizetype drawn = 0;  // the run up to its last glyph
    int run_col = 0;
    TextLook look;
    const auto draw = [&] {
        if (drawn > 0)
            draw_run(painter, row, run_col, run.left(drawn), look);
        run.clear();
        drawn = 0;
    };
    for (int col = first - first % step; col <= last; col += step) {
        const ScreenCell& cell = cells[col];
        const bool hidden = blink_hidden_ && (cell.look & kLookBlink);
        const bool underline = (cell.ext & kUnderline) && !hidden;
        if (hidden || (blank_char(cell) && !underline)) {
            if (look.underline)
                draw();
            else if (drawn > 0)
                run += QLatin1Char(' ');
            continue;
        }
        const bool inverse = inverse_at(row, col);
        const TextLook now{kTextColours[inverse ? cell.attr >> 4 : cell.attr & 0x0F], (cell.look & kLookBold) != 0,
                           underline};
        // A line or block character is drawn, whichever way the cell holds it.
        const char32_t code = cell.uc != 0 && cell.uc < kClusterBase ? cell.uc : cp437_unicode[cell.ch];
        if (is_line_glyph(code)) {
            draw();
            draw_line_glyph(painter, code, QColor(now.fg), span_rect(row, col, col + step - 1), shown_size_[row]);
            if (underline)
                draw_run(painter, row, col, QStringLiteral(" "), now);
            continue;
        }
        if (drawn > 0 && (now.fg != look.fg || now.bold != look.bold || now.underline != look.underline))
            draw();
        if (drawn == 0) {
            run.clear();
            run_col = col;
            look = now;
        }
        if (cell.uc != 0) {
            // A character beyond code page 437 may come from a font whose
            // advance is not the cell's: each is placed on its own.
            draw();
            draw_run(painter, row, col, cell_text(cell), now);
            continue;
        }
        run += QChar(char16_t(cp437_unicode[cell.ch]));
        drawn = run.size();
    }
    draw();
}

// A double-width row draws its text twice as wide, a double-height row
// twice as tall as well, showing the top or the bottom half of the glyphs.
void TerminalView::draw_run(QPainter& painter, int row, int col, const QString& text, const TextLook& look)
{
    const std::uint8_t size = shown_size_[row];
    const QRect line = span_rect(row, 0, cols_ - 1);
    const int x = origin_.x() + col * cell_width_;
    const int width = int(text.size()) * cell_width_;
    painter.setFont(look.bold ? bold_font_ : font_);
    painter.setPen(QColor(look.fg));
    if (!(size & kDoubleWidth)) {
        painter.drawText(QPoint(x, line.top() + ascent_), text);
        if (look.underline)
            painter.fillRect(x, line.top() + ascent_ + 1, width, 1, QColor(look.fg));
        return;
    }
    painter.save();
    int top = line.top();
    qreal height_scale = 1;
    if (size & kDoubleHeight) {
        painter.setClipRect(line);
        height_scale = 2;
        if (size & kDoubleHeightBottom)
            top -= cell_height_;
    }
    painter.translate(x, top);
    painter.scale(2, height_scale);
    painter.drawText(QPoint(0, ascent_), text);
    if (look.underline)
        painter.fillRect(0, ascent_ + 1, width, 1, QColor(look.fg));
    painter.restore();
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit_font();
    update();
    const QSize old = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
    ws_send_msg(client_, WM_SIZE, make_param(std::uint16_t(old.width()), std::uint16_t(old.height())),
                make_param(std::uint16_t(width()), std::uint16_t(height())));
    ws_send_msg(client_, WM_ERASEBACKGROUND);
}

void TerminalView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            last_input_.restart();
        update_blink_timer();
    }
}

void TerminalView::user_input()
{
    last_input_.restart();
    update_blink_timer();
}

void TerminalView::update_blink_timer()
{
    const bool any = std::any_of(std::begin(blinking_), std::end(blinking_), [](int n) { return n > 0; });
    if (any && isActiveWindow() && last_input_.elapsed() < kBlinkIdleMs) {
        if (!blink_timer_.isActive())
            blink_timer_.start();
        return;
    }
    blink_timer_.stop();
    // Stopped, blinking text stays in view.
    if (blink_hidden_) {
        blink_hidden_ = false;
        update_blinking();
    }
}

void TerminalView::blink()
{
    if (last_input_.elapsed() >= kBlinkIdleMs) {
        update_blink_timer();
        return;
    }
    blink_hidden_ = !blink_hidden_;
    update_blinking();
}

void TerminalView::update_blinking()
{
    for (int r = 0; r < kRows; ++r) {
        if (blinking_[r] == 0)
            continue;
        const ScreenCell* cells = shown_ + r * kCols;
        int first = 0;
        while (!(cells[first].look & kLookBlink))
            ++first;
        int last = cols_ - 1;
        while (!(cells[last].look & kLookBlink))
            --last;
        if (shown_size_[r] & kDoubleWidth) {
            first &= ~1;
            last |= 1;
        }
        update(span_rect(r, first, last));
    }
}

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    user_input();
    post_key(client_, *event);
    event->accept();
}

void TerminalView::keyReleaseEvent(QKeyEvent* event)
{
    post_key(client_, *event);
    event->accept();
}

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    user_input();
    if (mouse_.press(*this, *event))
        update();
    event->accept();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event)
{
    user_input();
    if (mouse_.double_click(*this, *event))
        update();
    event->accept();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (mouse_.move(*this, *event))
        update();
    event->accept();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    mouse_.release(*event);
    event->accept();
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    user_input();
    mouse_.wheel(*this, *event);
    event->accept();
}

// Qt asks this first when Tab is pressed; false lets the key go on to keyPressEvent.
bool TerminalView::focusNextPrevChild(bool)
{
    return false;
}

}  // namespace zem
