#include "support/zem_test.h"

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "dialer/dialer_flags.h"
#include "emulator/host_input.h"
#include "emulator/reports.h"
#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"
#include "emulator/user_keys.h"
#include "shell/ws_headless.h"
#include "shell/terminal_window.h"
#include "config/window_title.h"
#include "emulator/key_translation.h"

namespace zem::test {

void reset_all()
{
    printer_close();
    if (session_log.log_on)
        log_stop();
    com_close();
    ws_terminate();
    settings = {};
    term = {};
    vio = {};
    host = {};
    parsed = {};
    printer = {};
    session_log = {};
    headless_ws = {};
    dialer = {};
    com = {};
    mem_line = {};
    clock_state = {};
    replies = {};
    user_keys = {};
    keyboard = {};
    terminal_window = {};
    current_config = {};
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

std::string row_text(int row)
{
    std::string s(kCols, ' ');
    for (int c = 0; c < kCols; ++c)
        s[c] = char(vio_cell(row, c).ch);
    return s;
}

std::string row_trimmed(int row)
{
    std::string s = row_text(row);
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

}  // namespace zem::test
