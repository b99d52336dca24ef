// The zem program's command line: zem [OPTION]... [DEVICE | FILE.vt].
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zem {

// Exit statuses of the zem program.
constexpr int kExitLineNeverOpened = 1;
constexpr int kExitBadOption = 2;

struct StartOptions {
    std::string config_file;  // read in place of default.vt
    std::string open_file;    // opened once the window is up, as File Open opens one
    bool line_given = false;  // a DEVICE was named: COM1, which leads to it, is the line
    std::uint32_t baud = 0;   // 0: the configured speed
};

// Takes the options: the COM and printer maps change at once, the rest goes
// to `options`. Returns -1 to go on, else the exit status (--help and
// --version answered on `out`, a bad option told on `err`).
int take_command_line(int argc, char** argv, StartOptions& options, std::FILE* out, std::FILE* err);

}  // namespace zem
