/*
 * Builds the main window around a terminal view and turns its menu and close button into messages
 * for the client window. Nothing here carries out a command: a chosen item is posted as
 * WM_COMMAND, a close request as WM_CLOSE. The menu actions are kept by item id, so that check
 * marks can be set on them later.
 */
#include "shell/qt/frame_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>

#include "resources/resources.h"
#include "shell/qt/history_scroll_bar.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/terminal_view.h"

namespace zem {

QString mnemonic_text(const char* text)
{
    QString out = QString::fromUtf8(text);
    // Ampersands are doubled first, while they are all literal; in the other order the new
    // mnemonic marks would be doubled too. "~Save & Exit" becomes "&Save && Exit".
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    out.replace(QLatin1Char('~'), QLatin1Char('&'));
    return out;
}

namespace {

// The terminal with the history's scroll bar at its right.
QWidget* beside_scroll_bar(TerminalView* view, Hwnd client)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new HistoryScrollBar(client, box);
    // The view, made as the frame's child, now belongs to box, which the frame owns once it is the
    // central widget.
    view->setParent(box);
    layout->addWidget(view, 1);
    layout->addWidget(bar);
    view->set_scroll_bar(bar);
    return box;
}

}  // namespace

FrameWindow::FrameWindow(Hwnd frame, Hwnd client, int resource_id)
    : frame_(frame), client_(client), view_(new TerminalView(client, this)), status_label_(new QLabel(this))
{
    setWindowIcon(QIcon(QPixmap(zem_icon_xpm)));
    build_menu(resource_id);
    setCentralWidget(beside_scroll_bar(view_, client));
    // Device specs are shown as written, never as markup; a long line is
    // cut at the window's edge rather than widen the window.
    status_label_->setTextFormat(Qt::PlainText);
    status_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(status_label_, 1);
    // Hidden before the size hint is taken, so the first size leaves no room for the bar.
    statusBar()->hide();
    view_->setFocus();
    resize(sizeHint());
}

void FrameWindow::build_menu(int resource_id)
{
    QMenu* submenu = nullptr;
    for (const MenuEntry& entry : menu_entries(resource_id)) {
        if (entry.kind == MenuKind::submenu) {
            submenu = menuBar()->addMenu(mnemonic_text(entry.text));
            continue;
        }
        // Entries ahead of the first submenu have no menu to go into and are dropped.
        if (!submenu)
            continue;
        if (entry.kind == MenuKind::separator) {
            submenu->addSeparator();
            continue;
        }
        QAction* action = submenu->addAction(mnemonic_text(entry.text));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, action, id] {
            // Qt toggles a checkable item itself; the check mark is the program's.
            if (action->isCheckable())
                action->setChecked(!action->isChecked());
            ws_post_msg(client_, WM_COMMAND, MParam(id), CMDSRC_MENU);
        });
        actions_[id] = action;
    }
}

QAction* FrameWindow::menu_action(int item) const
{
    auto it = actions_.find(item);
    return it == actions_.end() ? nullptr : it->second;
}

void FrameWindow::set_menu_check(int item, bool checked)
{
    // An unknown id is ignored. setChecked() raises toggled, not triggered, so setting a mark
    // posts no command.
    if (QAction* action = menu_action(item)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void FrameWindow::set_status_text(const QString& text)
{
    status_label_->setText(text);
    const bool shown = !text.isEmpty();
    // isHidden() gives the bar's own state even before the window is shown, when isVisible() would
    // still be false. Returning here keeps a mere change of text from resizing the window again.
    if (shown == !statusBar()->isHidden())
        return;
    statusBar()->setVisible(shown);
    // The terminal keeps its size: the window grows or shrinks by the bar.
    const int bar = statusBar()->sizeHint().height();
    resize(width(), height() + (shown ? bar : -bar));
}

void FrameWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    ws_post_msg(client_, WM_CLOSE);
}

}  // namespace zem
