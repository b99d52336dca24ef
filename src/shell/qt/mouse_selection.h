// The mouse on the terminal: the left button selects (a drag by character,
// a double click a word, a triple click a line, with Alt a rectangle) and
// the selection goes to the primary selection; the middle button pastes
// it; the wheel scrolls through the history.
#pragma once

#include <QElapsedTimer>
#include <QPoint>

#include "clip/selection.h"

class QMouseEvent;
class QWheelEvent;

namespace zem {

class TerminalView;

class MouseSelection {
public:
    // Each returns whether the view must repaint the selection.
    bool press(const TerminalView& view, const QMouseEvent& event);
    bool double_click(const TerminalView& view, const QMouseEvent& event);
    bool move(const TerminalView& view, const QMouseEvent& event);
    void release(const QMouseEvent& event);
    void wheel(const TerminalView& view, const QWheelEvent& event);

private:
    SelectPlace place(const TerminalView& view, QPoint at) const;
    bool start(const TerminalView& view, const QMouseEvent& event, SelectUnit unit);

    bool pressed_ = false;
    SelectPlace anchor_;
    QElapsedTimer since_double_;  // a click soon after a double click is a triple
    QPoint double_at_;
    int wheel_rest_ = 0;  // eighths of a degree not yet scrolled
};

}  // namespace zem
