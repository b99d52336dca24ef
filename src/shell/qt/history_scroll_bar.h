// The scroll bar beside the terminal: its range is the history, its value
// how far the view is from the oldest line kept.
#pragma once

#include <QScrollBar>

#include "shell/ws.h"

namespace zem {

class HistoryScrollBar : public QScrollBar {
public:
    HistoryScrollBar(Hwnd client, QWidget* parent);
    // Takes the history's length and the view's place.
    void sync();

private:
    Hwnd client_;
    bool syncing_ = false;
};

}  // namespace zem
