// The frame resized for a terminal view that wants another size, as far as
// the desktop has room: what does not fit is left to the view's font.
#pragma once

#include <QSize>

class QWidget;

namespace zem {

// Resizes the view's top-level window so that the view gets `wanted`, within
// the available geometry of its screen (or at least the size it has), and
// moves it back onto the desktop when it grew past an edge. A maximised or
// full-screen window keeps its size.
void resize_window_for_view(QWidget* view, QSize wanted);

}  // namespace zem
