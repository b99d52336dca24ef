/*
 * Opens the configured port, wraps it in a RecordingLine and runs a login script on it, while
 * timed key presses are posted to the terminal window. When the script ends, the terminal's own
 * polling resumes for the wait time, then the port is closed and the report printed. The recorder
 * writes into local variables of script_main, so the port must be closed before that function
 * returns. Options are parsed in full before a window or port exists.
 */
#include "cli/script.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/events.h"
#include "cli/options.h"
#include "cli/recording_line.h"
#include "cli/report.h"
#include "cli/timed_actions.h"
#include "comm/clock.h"
#include "comm/com_port.h"
#include "dialer/login_script.h"
#include "shell/stop_signals.h"
#include "shell/terminal_window.h"

namespace zem {

namespace {

constexpr const char* kTool = "script";

constexpr const char* kUsage =
    "usage: zem-cli script FILE [--com1 SPEC] [--com2 SPEC] [--com3 SPEC] [--config FILE]...\n"
    "                      [--set KEY=VALUE]... [--press SECONDS:KEY]... [--wait SECONDS] [--times]\n"
    "                      [--cells]\n"
    "Opens the configured COM port and runs the login script FILE on it as the\n"
    "Modem menu's Login does, then stays on the line as the terminal window does\n"
    "and prints the screen, the terminal's state and how the script ended:\n"
    "'script END LINE', END one of eof escape failure no_login open_failed and\n"
    "LINE the script's line counter. Standard error: 'box TITLE: TEXT' for each box.\n"
    "  --com1 SPEC      what COM1 leads to: a tty path, or exec:COMMAND (also --com2, --com3)\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --press S:KEY    KEY pressed S seconds after the script starts: [shift+][ctrl+]KEY\n"
    "                   with KEY a character, up down left right home end pgup pgdn ins\n"
    "                   del, kp0-kp9 kpdot, kpminus kpplus kpenter, enter backspace tab\n"
    "                   esc space, f1-f12 or scrolllock\n"
    "  --wait SECONDS   how long to stay on the line after the script (default 1)\n"
    "  --times          each event on standard error after +MS, milliseconds since the start\n"
    "  --cells          also print each cell's attribute and extended attribute\n";

struct ScriptOptions {
    ConfigOptions config;
    const char* file = nullptr;
    std::vector<TimedAction> presses;  // keys pressed in the terminal window
    double wait_seconds = 1;
    bool help = false;
};

// Indexed by the numeric value of login_script.end, so the order here must follow that
// enumeration.
const char* const kEndNames[] = {"eof", "escape", "failure", "no_login", "open_failed"};

// Splits "2.5:esc" into a delay of 2500 ms and the key name, and builds an action from them. The
// error text is returned if either half is bad.
std::string parse_press(std::string_view text, TimedAction& press)
{
    std::string_view name;
    PhysicalKey key;
    if (!parse_timed(text, press.after_ms, name) || !parse_key_name(name, key))
        return "--press wants SECONDS:KEY such as 2.5:esc or 1:a, not '" + std::string(text) + "'";
    // The key is copied into the action because the local is gone when it runs. The window is
    // looked up at that later time, since none exists while options are parsed.
    press.act = [key] { post_key(terminal_window.client, key); };
    return {};
}

std::string parse_options(int argc, char** argv, ScriptOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string error;
        if (arg == "--help") {
            options.help = true;
            return {};
        }
        // Each of the two parsers returns true for an option of its own, even with a bad value,
        // and then leaves the reason in error.
        if (take_config_option(argc, argv, i, options.config, error) || take_com_option(argc, argv, i, error)) {
            if (!error.empty())
                return error;
            continue;
        }
        // Only two dashes start an option here, so a name such as "-x" is taken as the script
        // file.
        if (!arg.starts_with("--")) {
            if (options.file)
                return "one script at a time, not also '" + std::string(arg) + "'";
            options.file = argv[i];
            continue;
        }
        if (arg == "--times") {
            // Goes straight to the shared event state instead of the options, because the event
            // printing reads it there.
            cli_events.times = true;
            continue;
        }
        // Past this test only the two options with a value remain, so the check for a missing
        // value serves both.
        if (arg != "--press" && arg != "--wait")
            return "unknown option '" + std::string(arg) + "'";
        if (i + 1 == argc)
            return std::string(arg) + " wants a value";
        const char* value = argv[++i];
        if (arg == "--press") {
            TimedAction press;
            if (error = parse_press(value, press); !error.empty())
                return error;
            options.presses.push_back(press);
        } else if (!parse_seconds(value, options.wait_seconds)) {
            return "--wait wants a number of seconds, not '" + std::string(value) + "'";
        }
    }
    if (!options.file)
        return "which script? give its FILE";
    // The shared configuration parser accepts --key as well, so it can be refused only once the
    // loop has collected it.
    if (!options.config.keys.empty())
        return "--key has no place here: --press S:KEY presses a key while the script runs";
    return {};
}

}  // namespace

int script_main(int argc, char** argv)
{
    // Taken first, so the times of events count from the start of the tool and include opening the
    // port.
    cli_events.start = clock_ms();
    ScriptOptions options;
    if (const int status = start_tool(kTool, kUsage, argc, argv, options, parse_options); status >= 0)
        return status;
    const Hwnd window = open_terminal_window();
    // RecordingLine keeps references to this and to last_data, so both must live until com_close.
    // The wrapping happens after a successful open: bytes written while the port was being opened
    // are not in the record, and a failed open leaves it empty.
    std::string sent;
    std::uint32_t last_data = clock_ms();
    // A port that does not open has shown its box; the script then says it has no line.
    if (com_open(window))
        com.port_handle = std::make_unique<RecordingLine>(std::move(com.port_handle), sent, last_data);
    // Must come before the script starts, because run_script_file returns only when the script has
    // ended and the presses are meant to fall within it.
    start_timed_actions(std::move(options.presses));
    // As a menu command runs it: the terminal's poll is paused, the script reads the line alone.
    ws_stop_timer(window, kPollTimer);
    run_script_file(window, options.file);
    // Without the poll running again, data arriving during the wait below would not be fetched for
    // the screen.
    ws_start_timer(window, kPollTimer, kPollMs);
    run_window_for(options.wait_seconds);
    com_close();
    print_report(stdout, options.config.cells, sent);
    std::printf("script %s %d\n", kEndNames[int(login_script.end)], login_script.line_counter);
    // Passes 0 however the script ended; its outcome is told by the line printed above.
    return end_by_stop_signal(0);
}

}  // namespace zem
