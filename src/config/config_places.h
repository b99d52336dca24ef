// Where configuration files live: the current directory, then the user's
// configuration folder.
#pragma once

#include <string>
#include <vector>

namespace zem {

// $XDG_CONFIG_HOME/zem, else ~/.config/zem; "" when neither can be named.
std::string user_config_folder();

// The folders searched for a configuration file, in order: "." and the
// user's folder.
std::vector<std::string> config_folders();

// The file a configuration name stands for: a name with a folder in it is
// taken as it is, a bare name is looked for in each folder in turn. "" when
// there is no such file.
std::string find_config_file(const std::string& name);

// The folder part of a path ("." for a bare name) and the name after it.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

}  // namespace zem
