// How many write system calls this process has made, as the kernel counts
// them: what a test compares before and after to show the calls are few.
#pragma once

#include <fstream>
#include <string>

namespace zem::test {

// -1 when the kernel keeps no count.
inline long write_calls_so_far()
{
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        long value = 0;
        io >> value;
        if (key == "syscw:")
            return value;
    }
    return -1;
}

}  // namespace zem::test
