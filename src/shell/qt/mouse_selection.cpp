/*
 * Turns mouse events on a view into changes of the shared selection, into scrolling and into a
 * paste command. A press stores an anchor, moves extend the selection from it, and the release
 * hands the text to the primary selection, so the calls build on each other in that order. A
 * double click also starts a timer, by which the next press can count as a third click.
 */
#include "shell/qt/mouse_selection.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include "shell/menu_commands.h"
#include "shell/qt/terminal_view.h"
#include "shell/scroll_view.h"

namespace zem {

namespace {

constexpr int kWheelStep = 120;  // eighths of a degree in one notch
constexpr int kWheelLines = 3;   // lines a notch scrolls

bool rectangle_wanted(const QMouseEvent& event)
{
    return event.modifiers() & Qt::AltModifier;
}

}  // namespace

// The line counts from the scrolled position, not from the top of the window, so an anchor keeps
// to its text when the view scrolls during a drag.
SelectPlace MouseSelection::place(const TerminalView& view, QPoint at) const
{
    int row = 0, col = 0;
    view.cell_at(at, row, col);
    return {scroll_top_line() + row, col};
}

bool MouseSelection::start(const TerminalView& view, const QMouseEvent& event, SelectUnit unit)
{
    pressed_ = true;
    anchor_ = place(view, event.position().toPoint());
    selection_start(anchor_, unit, rectangle_wanted(event));
    return true;
}

bool MouseSelection::press(const TerminalView& view, const QMouseEvent& event)
{
    if (event.button() == Qt::MiddleButton) {
        ws_post_msg(view.client(), WM_COMMAND, MParam(IDM_PASTE_SELECTION), CMDSRC_OTHER);
        return false;
    }
    if (event.button() != Qt::LeftButton)
        return false;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    // Qt reports a third click as a plain press, so it is known by its time and its distance from
    // the double click.
    if (since_double_.isValid() && since_double_.elapsed() < interval &&
        (event.position().toPoint() - double_at_).manhattanLength() <= distance) {
        // Used up here, so that a fourth click starts afresh.
        since_double_.invalidate();
        return start(view, event, SelectUnit::line);
    }
    // A plain click selects nothing until the mouse moves to another cell.
    const bool had = selection.active;
    selection_clear();
    pressed_ = true;
    anchor_ = place(view, event.position().toPoint());
    return had;
}

bool MouseSelection::double_click(const TerminalView& view, const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    since_double_.start();
    double_at_ = event.position().toPoint();
    return start(view, event, SelectUnit::word);
}

bool MouseSelection::move(const TerminalView& view, const QMouseEvent& event)
{
    if (!pressed_ || !(event.buttons() & Qt::LeftButton))
        return false;
    const SelectPlace at = place(view, event.position().toPoint());
    if (!selection.active) {
        if (at.line == anchor_.line && at.col == anchor_.col)
            return false;
        selection_start(anchor_, SelectUnit::character, rectangle_wanted(event));
    }
    selection_extend(at);
    return true;
}

void MouseSelection::release(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // After a plain click nothing is active, and the primary selection keeps its earlier text.
    if (selection.active)
        ws_set_primary_text(selection_text());
}

void MouseSelection::wheel(const TerminalView& view, const QWheelEvent& event)
{
    // Fine wheels send parts of a notch: 50, 50 and 50 add up to 150, which scrolls one notch and
    // keeps 30. Division rounds towards zero, so the other direction works alike.
    wheel_rest_ += event.angleDelta().y();
    const int notches = wheel_rest_ / kWheelStep;
    wheel_rest_ -= notches * kWheelStep;
    if (notches != 0)
        scroll_view_by(view.client(), notches * kWheelLines);
}

}  // namespace zem
