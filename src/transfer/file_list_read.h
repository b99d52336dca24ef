// Reading the file list the file selector writes: one path per line.
#pragma once

#include <cstdio>
#include <string>

namespace zem {

// The next path of the list, taken whole (blanks and UTF-8 included) up to
// its line end (LF or CR LF); false at the end of the list, which an empty
// line also marks.
bool next_list_path(std::FILE* list, std::string& path);

}  // namespace zem
