// The Qt backend's application, waits and windows. Qt's own loop only
// collects platform events here; what the user does becomes messages on the
// queue of ws.cpp.
#include "shell/qt/qt_backend.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "shell/qt/frame_window.h"
#include "shell/qt/key_events.h"
#include "shell/qt/template_dialog.h"
#include "shell/qt/terminal_view.h"
#include "shell/stop_signals.h"
#include "shell/ws_backend.h"

namespace zem {

// The backend's shared state, holding frames, dialogs and message boxes by handle;
// message_boxes.cpp keeps its boxes here too.
QtWsState qt_ws;

namespace {

// QApplication keeps a reference to its arguments for its whole life.
char app_name[] = "zem";
int app_argc = 1;
char* app_argv[] = {app_name, nullptr};

// Frames are filed under the frame handle, so a client handle takes a search. Entries whose window
// is already gone are passed over.
FrameWindow* frame_of_client(Hwnd client)
{
    for (const auto& [frame, window] : qt_ws.frames)
        if (window && window->client() == client)
            return window;
    return nullptr;
}

}  // namespace

FrameWindow* frame_window(Hwnd frame)
{
    auto it = qt_ws.frames.find(frame);
    return it == qt_ws.frames.end() ? nullptr : it->second.data();
}

TerminalView* terminal_view(Hwnd client)
{
    FrameWindow* frame = frame_of_client(client);
    return frame ? frame->view() : nullptr;
}

TemplateDialog* template_dialog(Hwnd dialog)
{
    auto it = qt_ws.dialogs.find(dialog);
    return it == qt_ws.dialogs.end() ? nullptr : it->second.data();
}

// Accepts a frame, client or dialog handle, tried in that order. For any other the result is
// nullptr, which leaves a new box without a parent.
QWidget* owner_widget(Hwnd window)
{
    if (FrameWindow* frame = frame_window(window))
        return frame;
    if (FrameWindow* frame = frame_of_client(window))
        return frame;
    return template_dialog(window);
}

void give_back_focus(QWidget* owner)
{
    if (owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
}

void flush_views()
{
    for (const auto& [frame, window] : qt_ws.frames)
        if (window)
            window->view()->flush();
}

namespace ws_backend {

void initialize()
{
    if (!QApplication::instance()) {
        // Whole device pixels per pixel: on a screen scaled by a fraction the
        // cells and their glyphs would fall between pixels and blur.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
        qt_ws.own_app = new QApplication(app_argc, app_argv);
    }
    // Qt's wait watches the pipe the signal handler writes; the common
    // code reads it and queues the quit.
    if (const int fd = stop_signal_descriptor(); fd >= 0)
        qt_ws.stop_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
}

void terminate()
{
    for (auto& [handle, open] : qt_ws.boxes)
        delete open.box.data();
    for (auto& [dialog, window] : qt_ws.dialogs)
        delete window.data();
    for (auto& [frame, window] : qt_ws.frames)
        delete window.data();
    delete qt_ws.stop_notifier;
    delete qt_ws.own_app;
    qt_ws = {};
}

namespace {

// Painting after every piece of a busy line would hold the line up: while
// it keeps coming, the screen is shown once a frame.
constexpr std::uint32_t kFrameMs = 20;

// Handles the platform events already waiting and looks at the descriptor.
bool look(int fd, WaitFor what)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return fd >= 0 && descriptor_ready(fd, what, 0);
}

// Blocks until a platform event has been handled, the descriptor is ready
// or the deadline (none: no limit) comes.
bool block(int fd, WaitFor what, const std::uint32_t* deadline)
{
    const std::uint32_t now = clock_ms();
    QTimer timer;
    if (deadline) {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(int(*deadline - now));
    }
    if (fd < 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return false;
    }
    if (descriptor_ready(fd, what, 0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    }
    QSocketNotifier notifier(fd, what == WaitFor::input ? QSocketNotifier::Read : QSocketNotifier::Write);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    notifier.setEnabled(false);
    return descriptor_ready(fd, what, 0);
}

}  // namespace

bool wait(int fd, WaitFor what, const std::uint32_t* deadline)
{
    const std::uint32_t now = clock_ms();
    if (deadline && deadline_passed(now, *deadline))
        return look(fd, what);
    if (now - qt_ws.flushed_at < kFrameMs) {
        std::uint32_t frame = qt_ws.flushed_at + kFrameMs;
        if (deadline && std::int32_t(*deadline - frame) < 0)
            frame = *deadline;
        // Whatever comes before the frame is due goes first.
        if (const bool ready = block(fd, what, &frame); ready || !deadline_passed(clock_ms(), frame))
            return ready;
    }
    // What the engine wrote shows before we sleep, and only what changed.
    flush_views();
    qt_ws.flushed_at = clock_ms();
    if (deadline && deadline_passed(qt_ws.flushed_at, *deadline))
        return look(fd, what);
    return block(fd, what, deadline);
}

void create_frame(Hwnd frame, Hwnd client, int resource_id)
{
    auto* window = new FrameWindow(frame, client, resource_id);
    accept_input_methods(window->view());
    qt_ws.frames[frame] = window;
    window->show();
}

void destroy_frame(Hwnd frame)
{
    auto it = qt_ws.frames.find(frame);
    if (it == qt_ws.frames.end())
        return;
    delete it->second.data();
    qt_ws.frames.erase(it);
}

void set_title(Hwnd frame, const std::string& text)
{
    if (FrameWindow* window = frame_window(frame))
        window->setWindowTitle(QString::fromStdString(text));
}

void set_status_text(Hwnd frame, const std::string& text)
{
    if (FrameWindow* window = frame_window(frame))
        window->set_status_text(QString::fromStdString(text));
}

void set_menu_check(Hwnd frame, int item, bool checked)
{
    if (FrameWindow* window = frame_window(frame))
        window->set_menu_check(item, checked);
}

void set_menu_enabled(Hwnd frame, int item, bool enabled)
{
    if (FrameWindow* window = frame_window(frame))
        if (QAction* action = window->menu_action(item))
            action->setEnabled(enabled);
}

void fill_client(Hwnd client, int colour_index)
{
    if (TerminalView* view = terminal_view(client))
        view->fill(colour_index);
}

void invalidate(Hwnd client)
{
    if (TerminalView* view = terminal_view(client))
        view->invalidate_all();
}

void alarm(Alarm)
{
    QApplication::beep();
}

bool key_down(std::uint16_t vk)
{
    // Asks for the keyboard's present state, not that of the last event handled. Keys other than
    // Shift and Ctrl are reported as up.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    return (vk == VK_SHIFT && (mods & Qt::ShiftModifier)) || (vk == VK_CTRL && (mods & Qt::ControlModifier));
}

}  // namespace ws_backend

}  // namespace zem
