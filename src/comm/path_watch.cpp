#include "comm/path_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace zem {

namespace {

// A node made, renamed into place, or given its permissions (the device
// manager sets them only after making it); a folder that goes is seen by
// the watch on its parent.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder, or the nearest of its parents that is there.
std::string nearest_folder(std::string folder)
{
    while (!is_folder(folder) && folder != "/" && folder != ".")
        folder = folder_of(folder);
    return folder;
}

// Whether the folder of the path (or the nearest that is there) is watched.
bool watch_folders(int watch, const std::string& path)
{
    const bool watched = inotify_add_watch(watch, nearest_folder(folder_of(path)).c_str(), kWatchMask) >= 0;
    // A link whose target is there but cannot be opened yet: the target's
    // permissions change in its own folder.
    char target[PATH_MAX];
    if (realpath(path.c_str(), target))
        inotify_add_watch(watch, folder_of(target).c_str(), kWatchMask);
    return watched;
}

}  // namespace

int path_watch_open(const std::string& path)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 && !watch_folders(watch, path)) {
        close(watch);
        return -1;
    }
    return watch;
}

void path_watch_take(int watch, const std::string& path)
{
    alignas(inotify_event) char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
    watch_folders(watch, path);
}

void path_watch_close(int watch)
{
    if (watch >= 0)
        close(watch);
}

}  // namespace zem
