/*
 * Feeds a file or standard input to the terminal in chunks, presses the requested keys and prints
 * the resulting state. The port specs are pointed at memory before the port opens, so what the
 * terminal sends can be reported at the end. The steps must keep their order: options and
 * configuration, window, port, input, keys, report, close. Helpers return an error text, with an
 * empty one meaning success, and replay_main turns a text into the exit status.
 */
#include "cli/replay.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/report.h"
#include "comm/com_port.h"
#include "clip/cell_text.h"
#include "comm/device_mem.h"
#include "emulator/history.h"
#include "emulator/host_input.h"

namespace zem {

namespace {

constexpr const char* kTool = "replay";

constexpr const char* kUsage =
    "usage: zem-cli replay [--set KEY=VALUE]... [--config FILE] [--chunk N] [--key NAME]...\n"
    "                      [--cells] [--history] [FILE]\n"
    "Renders a byte stream (a session log, for instance) as the terminal shows it\n"
    "and prints the screen and the terminal's state.\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --chunk N        hand the input to the terminal N bytes at a time (default 1024)\n"
    "  --key NAME       a key pressed after the input, in order: [shift+][ctrl+]KEY with\n"
    "                   KEY a character, up down left right home end pgup pgdn ins del,\n"
    "                   kp0-kp9 kpdot (Num Lock on), kpminus kpplus kpenter, enter\n"
    "                   backspace tab esc space, f1-f12 or scrolllock\n"
    "  --cells          also print each cell's attribute and extended attribute\n"
    "  --history        first print the lines scrolled off the top, oldest first\n"
    "FILE is read from standard input when absent or '-'.\n";

// The defaults describe a run without arguments: standard input, 1024 bytes at a time, no history.
struct ReplayOptions {
    ConfigOptions config;
    int chunk = 1024;
    bool history = false;
    bool help = false;
    const char* input = "-";
};

// Takes the text only if all of it is a number of at least 1 that fits an int. "64" gives 64;
// "64k" fails because parsing stops before the k, and "0" fails the range test. On failure chunk
// keeps its value.
bool parse_chunk(std::string_view text, int& chunk)
{
    int n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 1)
        return false;
    chunk = n;
    return true;
}

// Fills the options from the command line; returns the error, or "".
std::string parse_options(int argc, char** argv, ReplayOptions& options)
{
    bool have_input = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string error;
        if (arg == "--help") {
            options.help = true;
            return {};
        }
        // A true result means the option was recognised, not that its value was good, so the error
        // text is tested separately.
        if (take_config_option(argc, argv, i, options.config, error)) {
            if (!error.empty())
                return error;
        } else if (arg == "--chunk") {
            if (i + 1 == argc)
                return "--chunk wants a value";
            if (!parse_chunk(argv[++i], options.chunk))
                return "--chunk wants a positive number of bytes, not '" + std::string(argv[i]) + "'";
        } else if (arg == "--history") {
            options.history = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" has size 1 and so does not come here: it falls through to the input file,
            // where it means standard input.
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

// Hands the stream to the terminal in pieces of at most chunk bytes.
bool feed_stream(std::FILE* stream, int chunk, Hwnd window)
{
    // The chunk must be at least 1, which parse_chunk ensures. With an empty buffer fread would
    // return 0 at once and the stream would seem to have ended.
    std::vector<std::uint8_t> buffer(chunk);
    std::size_t n;
    // The last piece may be shorter: 2500 bytes in chunks of 1024 arrive as 1024, 1024 and 452.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0)
        host_input(window, buffer.data(), static_cast<int>(n));
    // fread returns 0 both at the end and on an error; ferror tells the two apart.
    return !std::ferror(stream);
}

std::string replay_input(const ReplayOptions& options, Hwnd window)
{
    bool from_stdin = std::strcmp(options.input, "-") == 0;
    const char* name = from_stdin ? "standard input" : options.input;
    std::FILE* stream = from_stdin ? stdin : std::fopen(options.input, "rbe");
    if (!stream)
        return cannot_read(name, errno);
    bool ok = feed_stream(stream, options.chunk, window);
    // Saved before fclose, which may change errno and so spoil the reason given in the message.
    int error = errno;
    if (!from_stdin)
        std::fclose(stream);
    return ok ? std::string() : cannot_read(name, error);
}

// Each kept line as "history TEXT", without the blanks at its end.
void print_history(std::FILE* out)
{
    ScreenCell cells[kCols];
    for (int i = 0; i < history.count; ++i) {
        history_read(i, cells, kCols);
        std::fprintf(out, "history %s\n", cells_text(cells, history_line(i).size, 0, kCols - 1).c_str());
    }
}

}  // namespace

int replay_main(int argc, char** argv)
{
    ReplayOptions options;
    // A negative status means go on; 0 or more is the exit status of a run that ends here.
    if (const int status = start_tool(kTool, kUsage, argc, argv, options, parse_options); status >= 0)
        return status;
    // The line is in memory: replies collect there instead of reaching a host.
    for (std::string& spec : com.device_specs)
        spec = "mem:";
    // By now the configuration has been read and its port specs replaced, so com_open finds a
    // memory line whichever port is chosen.
    const Hwnd window = open_terminal_window();
    com_open(window);
    const std::string error = replay_input(options, window);
    if (!error.empty())
        return fail(kTool, error);
    for (const PhysicalKey& key : options.config.keys)
        press_key(key);
    if (options.history)
        print_history(stdout);
    print_report(stdout, options.config.cells, mem_line.from_terminal);
    com_close();
    return 0;
}

}  // namespace zem
