// The client window on screen: the 24 x 80 (or 132) cells of vio in a
// fixed-pitch font that grows and shrinks with the window, double-size rows,
// bold and blinking text, the cursor, and the margin in the colour of the
// last fill. When the screen changes width the window follows it.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include "emulator/vio.h"
#include "shell/qt/mouse_selection.h"
#include "shell/ws.h"

class QPainter;

namespace zem {

class HistoryScrollBar;

class TerminalView : public QWidget {
public:
    TerminalView(Hwnd client, QWidget* parent);

    Hwnd client() const { return client_; }
    // Takes what vio changed since the last flush and asks Qt to repaint it.
    void flush();
    // Repaints everything from vio.
    void invalidate_all();
    void fill(int colour_index);
    QColor margin_colour() const { return margin_; }
    QRect cell_rect(int row, int col) const;
    // The cell under a point, the nearest one for a point off the cells.
    void cell_at(QPoint at, int& row, int& col) const;
    // The bar that follows the view's place in the history.
    void set_scroll_bar(HistoryScrollBar* bar) { scroll_bar_ = bar; }
    int font_pixels() const { return font_pixels_; }
    // Whether blinking text is in the half of its period where it is hidden.
    bool blink_hidden() const { return blink_hidden_; }
    // The window opens at the font's first size and shrinks to its smallest.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Tab and Shift+Tab are keys for the host, not focus moves.
    bool focusNextPrevChild(bool next) override;

private:
    struct ShownCursor {
        int row = 0;
        int col = 0;
        bool shown = false;
    };
    struct TextLook {
        QRgb fg = 0;
        bool bold = false;
        bool underline = false;
    };

    void set_font_pixels(int pixels);
    void fit_font();
    void follow_width();
    QRect grid_rect() const;
    QRect span_rect(int row, int first, int last) const;
    ShownCursor vio_cursor() const;
    QRect cursor_rect(const ShownCursor& cursor) const;
    bool inverse_at(int row, int col) const;
    void flush_row(int row, const ScreenCell* now);
    void count_blinking(int row);
    void paint_span(QPainter& painter, int row, int first, int last);
    void paint_text(QPainter& painter, int row, int first, int last);
    void draw_run(QPainter& painter, int row, int col, const QString& text, const TextLook& look);
    void user_input();
    void update_blink_timer();
    void blink();
    void update_blinking();

    Hwnd client_;
    int font_pixels_ = 0;
    QFont font_;
    QFont bold_font_;
    int cell_width_ = 0;
    int cell_height_ = 0;
    int ascent_ = 0;
    QPoint origin_;  // top left of the cells, which stand in the middle
    int cols_ = kNarrowCols;  // the width shown, as of the last flush
    QSize narrow_size_;  // the view's size before the screen last widened
    QColor margin_;
    // What the view paints: the cells, line sizes and cursor as of the last flush.
    ScreenCell shown_[kRows * kCols];
    std::uint8_t shown_size_[kRows]{};
    ShownCursor cursor_;
    int blinking_[kRows]{};  // characters with the blink rendition, per row
    QTimer blink_timer_;
    bool blink_hidden_ = false;
    QElapsedTimer last_input_;
    MouseSelection mouse_;
    HistoryScrollBar* scroll_bar_ = nullptr;
    std::int64_t shown_top_ = 0;  // the line at the top of the view at the last flush
};

}  // namespace zem
