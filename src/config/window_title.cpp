/*
 * Composes the frame title afresh from the shared settings and current_config, so a changed name
 * needs another update_title call to show.
 */
#include "config/window_title.h"

#include "config/settings.h"

namespace zem {

ConfigFileName current_config;

void update_title(Hwnd window)
{
    std::string title = "ZEM";
    if (settings.name[0] != '\0')
        title += std::string(" - ") + settings.name;
    else if (!current_config.config_file_name.empty())
        title += " - " + current_config.config_file_name;
    ws_set_window_text(ws_frame_of(window), title.c_str());
}

}  // namespace zem
