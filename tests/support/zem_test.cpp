/*
 * Drives the terminal without a real display: bytes go in through host_input, keys go in as posted
 * window messages, and results are read back from the screen cells. The helpers work on the
 * program's shared records, such as headless_ws, terminal_window, vio and line_intake, so what one
 * case leaves there would reach the next without reset_all. The window helpers need the window
 * system that reset_all starts.
 */
#include "support/zem_test.h"

#include <chrono>
#include <thread>

#include "comm/child_process.h"
#include "comm/line_intake.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "resources/resources.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/records.h"

namespace zem::test {

void reset_all()
{
    // The window system ends before its records are cleared and starts again on fresh ones;
    // init_screen comes last, so the reset cannot undo it.
    ws_terminate();
    reset_records();
    headless_ws = {};
    ws_initialize();
    init_screen();
}

void feed(std::string_view bytes)
{
    host_input(kNoWindow, reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

void feed_bytewise(std::string_view bytes)
{
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        host_input(kNoWindow, &b, 1);
    }
}

Hwnd create_test_window(WindowProc proc)
{
    ws_register_class("ZEMTEST", proc);
    Hwnd client = kNoWindow;
    ws_create_std_window("ZEMTEST", kMainResource, &client);
    return client;
}

Hwnd create_terminal_window()
{
    ws_register_class(kTerminalClass, VTWNDPROC);
    terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
    return terminal_window.client;
}

void post_named_key(Hwnd window, KeyName name, std::uint8_t ch)
{
    PhysicalKey key;
    key.name = name;
    key.ch = ch;
    const KeyMessage m = key_message(key);
    ws_post_msg(window, m.msg, key_mp1(m.event), key_mp2(m.event));
}

std::string unread_input()
{
    const LineIntake& in = line_intake;
    std::string bytes;
    // The intake is a ring: with head at kIntakeSize - 1, i = 1 reads index 0.
    for (std::size_t i = 0; i < in.count; ++i)
        bytes += char(in.bytes[(in.head + i) % kIntakeSize]);
    bytes.append(mem_line.to_terminal.begin(), mem_line.to_terminal.end());
    return bytes;
}

std::string row_text(int row)
{
    std::string s(std::size_t(vio.cols), ' ');
    for (int c = 0; c < vio.cols; ++c)
        s[c] = char(vio_cell(row, c).ch);
    return s;
}

std::string row_trimmed(int row)
{
    std::string s = row_text(row);
    // On a blank row the search gives npos, and npos + 1 is 0, so the whole string goes.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

const ScreenCell& cell(int row, int col)
{
    return vio_cell(row, col);
}

void capture_printer()
{
    printer_capture_in_memory();
}

bool wait_for_children()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(10);
    for (;;) {
        reap_children();
        if (child_reaper.children.empty())
            return true;
        // Checked only after a reap, so children that end just at the deadline still count.
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

}  // namespace zem::test
