// A watch on the folders where a device path can appear again: the folder
// of the path as the user gave it (or the nearest one that is there, should
// the folder itself have gone, as a by-id folder does with its last
// adapter) and the folder of what a link at the path leads to.
#pragma once

#include <string>

namespace zem {

// A descriptor that becomes readable when something in those folders is
// made, moved in or changes its permissions; -1 when the folder cannot be
// watched.
int path_watch_open(const std::string& path);
// Takes what the watch has seen, without blocking, and watches the folders
// as they are now (a folder made meanwhile among them).
void path_watch_take(int watch, const std::string& path);
void path_watch_close(int watch);

}  // namespace zem
