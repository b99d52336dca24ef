// The current configuration file's name and the frame title that shows the session.
#pragma once

#include <string>

#include "shell/ws.h"

namespace zem {

struct ConfigFileName {
    std::string config_file_name = "default.vt";
};

extern ConfigFileName current_config;

// "ZEM", then " - " and the session name, or else the configuration file's name.
void update_title(Hwnd window);

}  // namespace zem
