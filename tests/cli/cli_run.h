// Runs zem-cli as a user runs it, from a fresh directory per case, and splits
// what it printed.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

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
    return std::string(text) + std::string(kNarrowCols - text.size(), ' ');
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

// A run of zem-cli with the processor time it took.
struct MeasuredRun {
    CliResult result;
    double seconds = 0;      // wall-clock time
    double cpu_seconds = 0;  // user and system time of zem-cli and what it reaped
};

class CliTest : public TempDirTest {
protected:
    // Runs zem-cli with the arguments (not shell words), its output and
    // errors kept as run() keeps them.
    static MeasuredRun run_measured(const std::vector<std::string>& args)
    {
        const auto start = std::chrono::steady_clock::now();
        return finish_cli(start_cli(args), start);
    }

    // Starts zem-cli with the arguments (not shell words), its output and
    // errors going to stdout.txt and stderr.txt; -1 when it could not.
    static pid_t start_cli(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv{ZEM_CLI_PATH};
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            dup2(open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        return child;
    }

    // Waits for the zem-cli start_cli started at `start` and takes what it
    // printed.
    static MeasuredRun finish_cli(pid_t child, std::chrono::steady_clock::time_point start)
    {
        MeasuredRun run;
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child)
            return run;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        run.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.result.out = split_lines(file_text("stdout.txt"));
        run.result.err = file_text("stderr.txt");
        return run;
    }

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
