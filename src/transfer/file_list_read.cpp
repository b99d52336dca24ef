/*
 * Reads one line per call from an open list, dropping the line end and one trailing CR.
 */
#include "transfer/file_list_read.h"

namespace zem {

bool next_list_path(std::FILE* list, std::string& path)
{
    path.clear();
    int c;
    while ((c = std::getc(list)) != EOF && c != '\n')
        path.push_back(char(c));
    if (!path.empty() && path.back() == '\r')
        path.pop_back();
    return !path.empty();
}

}  // namespace zem
