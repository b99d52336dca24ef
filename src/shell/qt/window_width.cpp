#include "shell/qt/window_width.h"

#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace zem {

void resize_window_for_view(QWidget* view, QSize wanted)
{
    QWidget* frame = view->window();
    if (frame->isMaximized() || frame->isFullScreen())
        return;
    // The limits of every widget up to the frame follow the view's new size
    // hints first.
    for (QWidget* w = view->parentWidget(); w != nullptr; w = w->parentWidget())
        if (QLayout* layout = w->layout())
            layout->activate();
    const QRect room = frame->screen()->availableGeometry();
    const QSize decoration = frame->frameGeometry().size() - frame->size();
    const QSize around = frame->size() - view->size();  // menu bar and status bar
    // Short of room the window grows as far as it can; it never shrinks for
    // want of room.
    const QSize most = (room.size() - decoration - around).expandedTo(view->size());
    const QSize size = wanted.boundedTo(most) + around;
    QRect outer(frame->frameGeometry().topLeft(), size + decoration);
    if (outer.right() > room.right())
        outer.moveRight(room.right());
    if (outer.bottom() > room.bottom())
        outer.moveBottom(room.bottom());
    if (outer.left() < room.left())
        outer.moveLeft(room.left());
    if (outer.top() < room.top())
        outer.moveTop(room.top());
    frame->resize(size);
    if (outer.topLeft() != frame->frameGeometry().topLeft())
        frame->move(outer.topLeft());
}

}  // namespace zem
