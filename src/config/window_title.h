// The current configuration file's name and the frame title that shows the session.
#pragma once

#include <string>

#include "shell/ws.h"

namespace zem {

struct ConfigFileName {
    std::string config_file_name = "default.vt";
    // The folder it came from, where Save as writes; "" for the user's
    // configuration folder.
    std::string config_folder = ".";
};

extern ConfigFileName current_config;

// "ZEM", then " - " and the session name, or else the configuration file's name.
void update_title(Hwnd window);

}  // namespace zem
