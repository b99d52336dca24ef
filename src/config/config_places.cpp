/*
 * Maps a bare configuration name to a path by trying the search folders in order, and splits a
 * path back into folder and name. No result is kept, so each call looks at the environment and the
 * file system afresh.
 */
#include "config/config_places.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zem {

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
// link does not.
bool is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string user_config_folder()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/zem";
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return std::string(home) + "/.config/zem";
    return {};
}

std::vector<std::string> config_folders()
{
    std::vector<std::string> folders = {"."};
    if (std::string user = user_config_folder(); !user.empty())
        folders.push_back(user);
    return folders;
}

std::string find_config_file(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return is_file(name) ? name : std::string();
    // The first hit wins; one in "." comes back as the bare name, without "./" in front.
    for (const std::string& folder : config_folders())
        if (std::string path = folder + "/" + name; is_file(path))
            return folder == "." ? name : path;
    return {};
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.vt" the slash is at 0 and substr would give an empty folder, so the root is named
    // outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zem
