// State of the Qt backend and the lookups its files share. Tests include it
// to reach the widgets that stand for our windows.
#pragma once

#include <QPointer>

#include <map>
#include <optional>
#include <string>

#include "shell/ws.h"

class QApplication;
class QMessageBox;
class QSocketNotifier;
class QWidget;

namespace zem {

class FrameWindow;
class TemplateDialog;
class TerminalView;

struct OpenBox {
    QPointer<QMessageBox> box;
    bool answered = false;
    int result = 0;
};

struct QtWsState {
    QApplication* own_app = nullptr;  // when initialize() had to make one
    std::map<Hwnd, QPointer<FrameWindow>> frames;  // by frame
    std::map<Hwnd, QPointer<TemplateDialog>> dialogs;
    std::map<int, OpenBox> boxes;
    int last_box = 0;
    std::uint32_t flushed_at = 0;  // when the views were last handed to Qt
    QSocketNotifier* stop_notifier = nullptr;  // wakes Qt's wait on a stop signal
    // The mouse's selection where the desktop keeps no primary selection.
    std::optional<std::string> own_primary;
};

extern QtWsState qt_ws;

FrameWindow* frame_window(Hwnd frame);
// The view of a client window.
TerminalView* terminal_view(Hwnd client);
TemplateDialog* template_dialog(Hwnd dialog);
// The top-level widget of a frame, client or dialog: the parent for boxes
// and dialogs it owns.
QWidget* owner_widget(Hwnd window);

// A dialog or box has gone: its owner takes the keyboard back, as a window
// manager would hand it; without one the keys would go nowhere.
void give_back_focus(QWidget* owner);

// Hands the cells changed since the last flush to Qt for repainting.
void flush_views();

}  // namespace zem
