/*
 * Picks a folder by trying candidates in order and falling through to the next when one is unset
 * or is no directory. The environment and the file system are read afresh on each call, so nothing
 * is cached. An unset variable and an empty one count the same.
 */
#include "transfer/download_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace zem {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_directory(const std::string& path)
{
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The download folder the desktop's user-dirs.dirs names, read as
// xdg-user-dir reads it but without running it: a line
// XDG_DOWNLOAD_DIR="$HOME/Downloads" or ="/absolute/path". The home folder
// itself there means the desktop has none.
std::string desktop_download_folder(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
    constexpr std::string_view kHome = "$HOME";
    std::string found;
    // The loop runs on after a match, so the last usable line wins.
    for (std::string line; std::getline(dirs, line);) {
        std::string_view value = line;
        if (!value.starts_with(kKey))
            continue;
        value.remove_prefix(kKey.size());
        value = value.substr(0, value.find('"'));
        // The character after $HOME must be a slash or the end, so "$HOMEWORK/x" is not taken for
        // the home folder.
        if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/'))
            found = home + std::string(value.substr(kHome.size()));
        else if (value.starts_with('/'))
            found = value;
    }
    // Trimmed so that "$HOME/" also compares equal to the home folder below; a lone "/" stays.
    while (found.size() > 1 && found.ends_with('/'))
        found.pop_back();
    return found == home ? std::string() : found;
}

}  // namespace

std::optional<std::string> download_directory()
{
    // Taken as it stands, without the directory test the later candidates must pass.
    if (std::string named = environment("DOWNLOAD_DIR"); !named.empty())
        return named;
    const std::string home = environment("HOME");
    if (home.empty())
        return std::nullopt;
    if (std::string desktop = desktop_download_folder(home); is_directory(desktop))
        return desktop;
    if (std::string downloads = home + "/Downloads"; is_directory(downloads))
        return downloads;
    return std::nullopt;
}

std::string home_directory()
{
    if (std::string home = environment("HOME"); is_directory(home))
        return home;
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

}  // namespace zem
