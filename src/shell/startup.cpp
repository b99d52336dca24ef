#include "shell/startup.h"

#include <cstdio>

#include "comm/com_port.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "config/window_title.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"
#include "resources/resources.h"
#include "shell/about.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"

namespace zem {

namespace {

void read_default_configuration()
{
    current_config.config_file_name = "default.vt";
    if (std::FILE* f = std::fopen(current_config.config_file_name.c_str(), "re"))
        config_read(f);
}

void shut_down()
{
    if (session_log.log_on)
        log_stop();
    if (term.auto_print || term.printer_controller)
        printer_close();
    // Closing the port gives it back as it was before we opened it.
    com_close();
    ws_destroy_window(terminal_window.frame);
    terminal_window = {};
    ws_terminate();
}

}  // namespace

int zem_main()
{
    ws_initialize();
    ws_register_class(kTerminalClass, VTWNDPROC);
    read_default_configuration();
    terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
    const Hwnd client = terminal_window.client;
    enable_menu_commands(terminal_window.frame);
    // The configuration read before the window existed may ask for the
    // inverse screen.
    if (settings.screen)
        invert_screen(client);
    update_title(client);
    com_open(client);
    if (settings.hello)
        ws_dlg_box(client, kAboutDialog, ABOUT);

    QueuedMessage message;
    while (ws_get_msg(message))
        ws_dispatch_msg(message);

    shut_down();
    return 0;
}

}  // namespace zem
