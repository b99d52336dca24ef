#include "shell/startup.h"

#include <cstdio>
#include <string>

#include "comm/com_port.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/config_dialogs.h"
#include "config/config_places.h"
#include "config/port_specs.h"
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

// A line the file had wrong is told; the rest of it is in force.
bool read_telling(const std::string& name)
{
    std::string problems;
    const bool read = read_config_file(name, problems);
    if (!problems.empty())
        std::fprintf(stderr, "zem: %s\n", problems.c_str());
    return read;
}

bool read_named(const std::string& name)
{
    if (read_telling(name))
        return true;
    std::fprintf(stderr, "zem: no configuration file '%s' here or in %s\n", name.c_str(),
                 user_config_folder().c_str());
    return false;
}

// default.vt (or the --config file), then a FILE.vt of the command line over
// it, then what the command line says of the line.
bool read_start_configuration(const StartOptions& options)
{
    current_config.config_file_name = "default.vt";
    if (!options.config_file.empty()) {
        if (!read_named(options.config_file))
            return false;
    } else if (!read_telling("default.vt")) {
        current_config.config_folder = "";  // Save as writes to the user's folder
    }
    if (!options.open_file.empty() && !read_named(options.open_file))
        return false;
    end_start_up_specs();
    if (options.line_given)
        settings.port = 1;
    if (options.baud != 0)
        settings.baud = options.baud;
    return true;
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

int zem_main(const StartOptions& options)
{
    if (!read_start_configuration(options))
        return kExitBadOption;
    ws_initialize();
    ws_register_class(kTerminalClass, VTWNDPROC);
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
    // A configuration of the command line is dialled or logged in as File
    // Open's is, by the menu command, once the loop runs.
    if (!options.open_file.empty())
        ws_post_msg(client, WM_COMMAND, settings.phone[0] != '\0' ? IDM_DIAL : IDM_LOGIN, CMDSRC_MENU);

    QueuedMessage message;
    while (ws_get_msg(message))
        ws_dispatch_msg(message);

    const bool line_opened = com.ever_opened;
    shut_down();
    return line_opened ? 0 : kExitLineNeverOpened;
}

}  // namespace zem
