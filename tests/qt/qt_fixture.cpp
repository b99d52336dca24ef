/*
 * Drives the window system for the Qt tests and starts the test program itself. SetUp clears the
 * shared records before ws_initialize, and TearDown ends the window system before it clears them
 * again, so no test sees another's messages. A window made with recording_proc adds what it is
 * sent to the global received. Messages still queued are either dispatched by run_loop_for or
 * removed undispatched by take_queue.
 */
#include "qt_fixture.h"

#include <QApplication>

#include "resources/resources.h"
#include "support/records.h"

namespace zem::qt_test {

Received received;

MResult recording_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    // Recorded before the default procedure runs, so a message sent from inside that call is
    // listed after this one.
    received.messages.push_back({window, msg, mp1, mp2});
    return ws_def_window_proc(window, msg, mp1, mp2);
}

Hwnd create_window(WindowProc proc)
{
    ws_register_class("QTTEST", proc);
    Hwnd client = kNoWindow;
    ws_create_std_window("QTTEST", kMainResource, &client);
    return client;
}

void run_loop_for(std::uint32_t ms)
{
    const std::uint32_t end = clock_ms() + ms;
    while (!deadline_passed(clock_ms(), end)) {
        QueuedMessage m;
        while (ws_peek_msg(m, kNoWindow, true))
            ws_dispatch_msg(m);
        // The descriptor -1 stands for no line, and the deadline keeps an idle wait from
        // outlasting the requested time.
        ws_wait(-1, WaitFor::input, end);
    }
}

std::vector<QueuedMessage> take_queue()
{
    std::vector<QueuedMessage> out;
    QueuedMessage m;
    while (ws_peek_msg(m, kNoWindow, true))
        out.push_back(m);
    return out;
}

void QtWsTest::SetUp()
{
    test::reset_records();
    received = {};
    ws_initialize();
}

void QtWsTest::TearDown()
{
    ws_terminate();
    test::reset_records();
    received = {};
}

}  // namespace zem::qt_test

namespace {

QtMessageHandler next_handler = nullptr;

// The offscreen platform says for every window that it cannot raise it or
// pass size hints on; nothing a test needs to read.
void quiet_platform_notes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (next_handler)
        next_handler(type, context, text);
}

}  // namespace

int main(int argc, char** argv)
{
    // The tests draw into memory; they need no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object exists, so that notes written while the platform
    // starts are filtered too.
    next_handler = qInstallMessageHandler(quiet_platform_notes);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
