#include "cli/replay.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report.h"
#include "comm/printer.h"
#include "config/config_file.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"
#include "shell/ws_headless.h"

namespace zem {

namespace {

constexpr const char* kUsage =
    "usage: zem-cli replay [--set KEY=VALUE]... [--config FILE] [--chunk N] [--cells] [FILE]\n"
    "Renders a byte stream (a session log, for instance) as the terminal shows it\n"
    "and prints the screen and the terminal's state.\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --chunk N        hand the input to the terminal N bytes at a time (default 1024)\n"
    "  --cells          also print each cell's attribute and extended attribute\n"
    "FILE is read from standard input when absent or '-'.\n";

struct ReplayOptions {
    std::vector<const char*> config_files;
    std::string set_lines;  // every --set, one per line
    int chunk = 1024;
    bool cells = false;
    bool help = false;
    const char* input = "-";
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "zem-cli replay: %s\n", message.c_str());
    return kExitUsage;
}

bool parse_chunk(std::string_view text, int& chunk)
{
    int n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 1)
        return false;
    chunk = n;
    return true;
}

// Applies one option that takes a value; returns the error, or "".
std::string apply_option(std::string_view option, const char* value, ReplayOptions& options)
{
    if (option == "--config") {
        options.config_files.push_back(value);
    } else if (option == "--set") {
        if (!std::strchr(value, '='))
            return "--set wants KEY=VALUE, not '" + std::string(value) + "'";
        options.set_lines += value;
        options.set_lines += '\n';
    } else if (!parse_chunk(value, options.chunk)) {
        return "--chunk wants a positive number of bytes, not '" + std::string(value) + "'";
    }
    return {};
}

// Fills the options from the command line; returns the error, or "".
std::string parse_options(int argc, char** argv, ReplayOptions& options)
{
    bool have_input = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            options.help = true;
            return {};
        }
        if (arg == "--cells") {
            options.cells = true;
        } else if (arg == "--set" || arg == "--config" || arg == "--chunk") {
            if (i + 1 == argc)
                return std::string(arg) + " wants a value";
            std::string error = apply_option(arg, argv[++i], options);
            if (!error.empty())
                return error;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + std::string(arg) + "'";
        } else if (have_input) {
            return "one input file only, not also '" + std::string(arg) + "'";
        } else {
            options.input = argv[i];
            have_input = true;
        }
    }
    return {};
}

std::string cannot_read(const char* path, int error)
{
    return "cannot read '" + std::string(path) + "': " + std::strerror(error);
}

// fopen succeeds on a directory; the first read is what tells.
bool readable(std::FILE* stream)
{
    int c = std::getc(stream);
    if (c == EOF)
        return !std::ferror(stream);
    std::ungetc(c, stream);
    return true;
}

// Reads the configuration files in order, then the --set lines as one more.
std::string read_configuration(const ReplayOptions& options)
{
    for (const char* path : options.config_files) {
        std::FILE* stream = std::fopen(path, "r");
        if (!stream)
            return cannot_read(path, errno);
        if (!readable(stream)) {
            int error = errno;
            std::fclose(stream);
            return cannot_read(path, error);
        }
        config_read(stream);
    }
    // An empty read is not harmless: every read resets the charset and the
    // text fields, so it happens only when there are lines to give.
    if (!options.set_lines.empty()) {
        std::string lines = options.set_lines;
        std::FILE* stream = fmemopen(lines.data(), lines.size(), "r");
        if (!stream)
            return std::string("cannot read the --set lines: ") + std::strerror(errno);
        config_read(stream);
    }
    return {};
}

// Hands the stream to the terminal in pieces of at most chunk bytes.
bool feed_stream(std::FILE* stream, int chunk)
{
    std::vector<std::uint8_t> buffer(chunk);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0)
        host_input(kNoWindow, buffer.data(), static_cast<int>(n));
    return !std::ferror(stream);
}

std::string replay_input(const ReplayOptions& options)
{
    bool from_stdin = std::strcmp(options.input, "-") == 0;
    const char* name = from_stdin ? "standard input" : options.input;
    std::FILE* stream = from_stdin ? stdin : std::fopen(options.input, "rb");
    if (!stream)
        return cannot_read(name, errno);
    bool ok = feed_stream(stream, options.chunk);
    int error = errno;
    if (!from_stdin)
        std::fclose(stream);
    return ok ? std::string() : cannot_read(name, error);
}

int answer_box(const ShownBox& box)
{
    std::fprintf(stderr, "box %s: %s\n", box.title.c_str(), box.text.c_str());
    return (box.style & kMbButtonMask) == MB_YESNO ? MBID_NO : MBID_OK;
}

}  // namespace

int replay_main(int argc, char** argv)
{
    ReplayOptions options;
    std::string error = parse_options(argc, argv, options);
    if (!error.empty())
        return fail(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    printer_capture_in_memory();
    headless_ws.box_responder = answer_box;
    error = read_configuration(options);
    if (!error.empty())
        return fail(error);
    init_screen();
    error = replay_input(options);
    if (!error.empty())
        return fail(error);
    print_report(stdout, options.cells, {});
    return 0;
}

}  // namespace zem
