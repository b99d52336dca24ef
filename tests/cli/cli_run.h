// Runs zem-cli as a user runs it, from a fresh directory per case, and splits
// what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace zem::test {

constexpr int kReportLines = kRows + 7;  // the rows, cursor ... printed
constexpr int kCursorLine = kRows;

struct CliResult {
    int status = -1;
    std::vector<std::string> out;  // stdout, by line
    std::string err;
};

inline std::string padded(std::string_view text)
{
    return std::string(text) + std::string(kCols - text.size(), ' ');
}

// Bytes as the report prints them after "sent".
inline std::string hex(std::string_view bytes)
{
    std::string text;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

inline std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CliTest : public TempDirTest {
protected:
    // Runs zem-cli with the arguments (shell words) and the bytes on stdin.
    static CliResult run(const std::string& args, std::string_view input = {})
    {
        make_file("stdin.bin", std::string(input));
        std::string command = "'" ZEM_CLI_PATH "' " + args + " <stdin.bin 2>stderr.txt";
        CliResult result;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return result;
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = split_lines(out);
        result.err = file_text("stderr.txt");
        return result;
    }
};

}  // namespace zem::test
