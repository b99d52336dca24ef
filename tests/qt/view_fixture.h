// A terminal window opened on the offscreen platform, with what its view
// shows read back from the platform.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <string_view>

#include "emulator/host_input.h"
#include "qt_fixture.h"
#include "resources/resources.h"
#include "shell/qt/frame_window.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/terminal_view.h"
#include "shell/terminal_window.h"

namespace zem::qt_test {

class ViewTest : public QtWsTest {
protected:
    void SetUp() override
    {
        QtWsTest::SetUp();
        ws_register_class(kTerminalClass, VTWNDPROC);
        terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
        frame_ = frame_window(terminal_window.frame);
        ASSERT_NE(frame_, nullptr);
        view_ = frame_->view();
        run_loop_for(100);
    }

    void host_sends(std::string_view bytes)
    {
        host_input(terminal_window.client, reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
        run_loop_for(100);
    }

    // What the platform shows of the view: the window's backing store, so a
    // cell that was changed but never handed to Qt shows its old colours.
    QImage shown() const
    {
        const QPixmap window = QGuiApplication::primaryScreen()->grabWindow(frame_->winId());
        const QPoint at = view_->mapTo(frame_, QPoint(0, 0));
        return window.toImage().copy(QRect(at, view_->size()));
    }

    FrameWindow* frame_ = nullptr;
    TerminalView* view_ = nullptr;
};

}  // namespace zem::qt_test
