/*
 * Ties the scroll bar to the history in both directions, counting from opposite ends: with 500
 * lines kept and the view 20 back, the value is 480.
 */
#include "shell/qt/history_scroll_bar.h"

#include "emulator/history.h"
#include "emulator/vio.h"
#include "shell/scroll_view.h"

namespace zem {

HistoryScrollBar::HistoryScrollBar(Hwnd client, QWidget* parent) : QScrollBar(Qt::Vertical, parent), client_(client)
{
    setFocusPolicy(Qt::NoFocus);  // the keys stay the terminal's
    setPageStep(kRows);
    setSingleStep(1);
    sync();
    QObject::connect(this, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            scroll_view_to(client_, history.count - value);
    });
}

void HistoryScrollBar::sync()
{
    // setRange() and setValue() can both emit valueChanged, which would scroll the view in turn.
    syncing_ = true;
    setRange(0, history.count);
    setValue(history.count - scroll_back());
    syncing_ = false;
}

}  // namespace zem
