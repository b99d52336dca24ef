// What the tools share: the configuration options, reading the configuration
// as at start-up, message boxes on standard error, and the error exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shell/key_map.h"
#include "shell/ws_headless.h"

namespace zem {

// Exit status of a tool given a bad option or a file it cannot read.
constexpr int kExitUsage = 2;

struct ConfigOptions {
    std::vector<const char*> config_files;
    std::string set_lines;  // every --set, one per line
    bool cells = false;
    std::vector<PhysicalKey> keys;  // every --key, pressed in order
};

// Takes --config FILE, --set KEY=VALUE, --key NAME or --cells at argv[i], moving i past
// its value. Returns false when argv[i] is none of them; error says what was
// wrong with one that is.
bool take_config_option(int argc, char** argv, int& i, ConfigOptions& options, std::string& error);

// The configuration files in order, then the --set lines as one more file.
// Returns the error, or "".
std::string read_configuration(const ConfigOptions& options);

// What every tool does before the terminal starts: printer output kept in
// memory, message boxes on standard error, the configuration read.
// Returns the error, or "".
std::string prepare_session(const ConfigOptions& options);

// The terminal window as the zem program makes it, on the headless
// backend; returns the client window. From then on a stop signal ends the
// tool's loops as a quit does (end with end_by_stop_signal).
Hwnd open_terminal_window();

// Presses and releases the key as the window's user would: its key messages
// go to the terminal window, and what they set off runs to its end.
void press_key(const PhysicalKey& key);

// Takes --com1 SPEC, --com2 SPEC or --com3 SPEC at argv[i] as take_config_option does.
bool take_com_option(int argc, char** argv, int& i, std::string& error);

// A number of seconds from 0 to a day; false when the text is not one.
bool parse_seconds(const char* text, double& seconds);

// "SECONDS:WHAT", as --press takes it: the time in milliseconds and WHAT;
// false when there is no colon or no number of seconds before it.
bool parse_timed(std::string_view text, std::uint32_t& after_ms, std::string_view& what);

// Runs the window's loop (its polling included) until the time is up, a
// quit comes or the line has gone.
void run_window_for(double seconds);

// Posts the key's press and release to the window, as the keyboard does
// while something else runs the loop.
void post_key(Hwnd window, const PhysicalKey& key);

// The one-line message of a tool's failure; returns kExitUsage.
int fail(const char* tool, const std::string& message);

std::string cannot_read(const char* path, int error);

// What every tool does first: its options read by `parse`, --help answered
// with the usage, the session prepared. The exit status when the tool is
// done already (a bad option, --help), else -1.
template <typename Options, typename Parse>
int start_tool(const char* tool, const char* usage, int argc, char** argv, Options& options, Parse parse)
{
    std::string error = parse(argc, argv, options);
    if (error.empty() && options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (error.empty())
        error = prepare_session(options.config);
    return error.empty() ? -1 : fail(tool, error);
}

}  // namespace zem
