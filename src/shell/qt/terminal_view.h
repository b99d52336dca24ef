// The client window on screen: the 24 x 80 cells of vio in a fixed-pitch
// font, the cursor, and the margin in the colour of the last fill.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include "emulator/vio.h"
#include "shell/ws.h"

namespace zem {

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
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab are keys for the host, not focus moves.
    bool focusNextPrevChild(bool next) override;

private:
    struct ShownCursor {
        int row = 0;
        int col = 0;
        bool shown = false;
    };

    ShownCursor vio_cursor() const;
    QRect cursor_rect(const ShownCursor& cursor) const;
    void paint_cell(class QPainter& painter, int row, int col, bool inverse);

    Hwnd client_;
    QFont font_;
    int cell_width_ = 0;
    int cell_height_ = 0;
    int ascent_ = 0;
    QColor margin_;
    // What the view paints: the cells and cursor as of the last flush.
    ScreenCell shown_[kRows * kCols];
    ShownCursor cursor_;
};

}  // namespace zem
