#include "cli/connect.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/recording_line.h"
#include "cli/report.h"
#include "comm/clock.h"
#include "comm/com_port.h"
#include "emulator/host_input.h"
#include "emulator/screen.h"

namespace zem {

namespace {

constexpr const char* kTool = "connect";

constexpr const char* kUsage =
    "usage: zem-cli connect [--com1 SPEC] [--com2 SPEC] [--com3 SPEC] [--set KEY=VALUE]...\n"
    "                       [--config FILE] [--send TEXT]... [--wait SECONDS] [--cells]\n"
    "Opens the configured COM port, polls it as the terminal window does and\n"
    "prints the screen and the terminal's state when the time is up or the line goes.\n"
    "  --com1 SPEC      what COM1 leads to: a tty path, or exec:COMMAND (also --com2, --com3)\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --send TEXT      text to send, ^X standing for a control character; in order,\n"
    "                   each once the line has been quiet for 200 ms\n"
    "  --wait SECONDS   how long to stay on the line (default 2)\n"
    "  --cells          also print each cell's attribute and extended attribute\n";

constexpr std::uint32_t kPollMs = 50;        // the terminal window's timer
constexpr std::uint32_t kQuietMs = 200;      // a line this quiet is waiting for us
constexpr std::uint32_t kLongestWaitMs = 1000;  // a line that never goes quiet gets the text anyway

struct ConnectOptions {
    ConfigOptions config;
    std::vector<const char*> sends;
    double wait_seconds = 2;
    bool help = false;
};

bool parse_seconds(const char* text, double& seconds)
{
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0) || v > 86400)
        return false;
    seconds = v;
    return true;
}

std::string parse_options(int argc, char** argv, ConnectOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string error;
        if (arg == "--help") {
            options.help = true;
            return {};
        }
        if (take_config_option(argc, argv, i, options.config, error)) {
            if (!error.empty())
                return error;
            continue;
        }
        bool com = arg == "--com1" || arg == "--com2" || arg == "--com3";
        if (!com && arg != "--send" && arg != "--wait")
            return "unknown option '" + std::string(arg) + "'";
        if (i + 1 == argc)
            return std::string(arg) + " wants a value";
        const char* value = argv[++i];
        if (com)
            zem::com.device_specs[arg[5] - '1'] = value;
        else if (arg == "--send")
            options.sends.push_back(value);
        else if (!parse_seconds(value, options.wait_seconds))
            return "--wait wants a number of seconds, not '" + std::string(value) + "'";
    }
    return {};
}

// One tick of the terminal window's timer: what waits goes to the screen.
// Returns whether anything came.
bool poll_line()
{
    if (com_rx_count() == 0)
        return false;
    std::uint8_t buffer[kMaxRead];
    int n = com_read(buffer, kMaxRead);
    if (n > 0)
        host_input(kNoWindow, buffer, n);
    return n > 0;
}

// Polls until the time is up or the line goes, sending each text once the
// line has gone quiet.
void talk(const ConnectOptions& options)
{
    const std::uint32_t start = clock_ms();
    const std::uint32_t end = start + std::uint32_t(options.wait_seconds * 1000);
    std::uint32_t last_data = start;
    std::uint32_t last_send = start;
    std::size_t next_send = 0;
    for (std::uint32_t tick = start;; ) {
        std::uint32_t now = clock_ms();
        if (poll_line())
            last_data = now;
        if (com.open_port == 0)
            return;
        if (next_send < options.sends.size() &&
            (deadline_passed(now, last_data + kQuietMs) || deadline_passed(now, last_send + kLongestWaitMs))) {
            send_caret_string(options.sends[next_send++]);
            last_send = now;
        }
        if (deadline_passed(now, end))
            return;
        tick += kPollMs;
        wait_until(-1, WaitFor::input, deadline_passed(tick, end) ? end : tick);
    }
}

}  // namespace

int connect_main(int argc, char** argv)
{
    ConnectOptions options;
    std::string error = parse_options(argc, argv, options);
    if (!error.empty())
        return fail(kTool, error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    error = prepare_session(options.config);
    if (!error.empty())
        return fail(kTool, error);
    if (!com_open(kNoWindow))
        return 1;
    std::string sent;
    com.port_handle = std::make_unique<RecordingLine>(std::move(com.port_handle), sent);
    init_screen();
    talk(options);
    com_close();
    print_report(stdout, options.config.cells, sent);
    return 0;
}

}  // namespace zem
