#include "qt_fixture.h"

#include <QApplication>

#include "comm/com_port.h"
#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/host_input.h"
#include "emulator/key_translation.h"
#include "emulator/parameters.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"
#include "resources/resources.h"
#include "shell/terminal_window.h"

namespace zem::qt_test {

Received received;

namespace {

void reset_records()
{
    com_close();
    com = {};
    settings = {};
    term = {};
    vio = {};
    host = {};
    parsed = {};
    printer = {};
    keyboard = {};
    terminal_window = {};
    received = {};
}

}  // namespace

MResult recording_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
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
    reset_records();
    ws_initialize();
}

void QtWsTest::TearDown()
{
    ws_terminate();
    reset_records();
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
    next_handler = qInstallMessageHandler(quiet_platform_notes);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
