#include "cli/script.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/recording_line.h"
#include "cli/report.h"
#include "comm/clock.h"
#include "comm/com_port.h"
#include "dialer/login_script.h"
#include "resources/resources.h"
#include "shell/terminal_window.h"

namespace zem {

namespace {

constexpr const char* kTool = "script";

constexpr const char* kUsage =
    "usage: zem-cli script FILE [--com1 SPEC] [--com2 SPEC] [--com3 SPEC] [--config FILE]...\n"
    "                      [--set KEY=VALUE]... [--press SECONDS:KEY]... [--wait SECONDS] [--cells]\n"
    "Opens the configured COM port and runs the login script FILE on it as the\n"
    "Modem menu's Login does, then stays on the line as the terminal window does\n"
    "and prints the screen, the terminal's state and how the script ended:\n"
    "'script END LINE', END one of eof escape failure no_login open_failed and\n"
    "LINE the script's line counter. Boxes are printed on standard error.\n"
    "  --com1 SPEC      what COM1 leads to: a tty path, or exec:COMMAND (also --com2, --com3)\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --press S:KEY    KEY pressed S seconds after the script starts: [shift+][ctrl+]KEY\n"
    "                   with KEY a character, up down left right home end pgup pgdn ins\n"
    "                   del, kp0-kp9 kpdot, kpminus kpplus kpenter, enter backspace tab\n"
    "                   esc space, f1-f12 or scrolllock\n"
    "  --wait SECONDS   how long to stay on the line after the script (default 1)\n"
    "  --cells          also print each cell's attribute and extended attribute\n";

struct TimedKey {
    std::uint32_t at_ms = 0;
    PhysicalKey key;
};

struct ScriptOptions {
    ConfigOptions config;
    const char* file = nullptr;
    std::vector<TimedKey> presses;
    double wait_seconds = 1;
    bool help = false;
};

// The keys still to press, and the window whose timer presses them.
struct KeySchedule {
    std::vector<TimedKey> keys;  // by time
    std::size_t next = 0;
    std::uint32_t start = 0;
};

KeySchedule key_schedule;

constexpr const char* kKeyClass = "ZEMKEYS";
constexpr int kKeyTimer = 1;

const char* const kEndNames[] = {"eof", "escape", "failure", "no_login", "open_failed"};

// Presses the keys that are due and sets the timer for the next one, so the
// waits sleep until then.
void press_due_keys(Hwnd timer_window)
{
    const std::uint32_t now = clock_ms();
    KeySchedule& s = key_schedule;
    while (s.next < s.keys.size() && deadline_passed(now, s.start + s.keys[s.next].at_ms))
        post_key(s.keys[s.next++].key);
    if (s.next < s.keys.size())
        ws_start_timer(timer_window, kKeyTimer, s.start + s.keys[s.next].at_ms - now);
    else
        ws_stop_timer(timer_window, kKeyTimer);
}

MResult KEYTIMER(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    press_due_keys(window);
    return 0;
}

std::string parse_press(const char* value, TimedKey& press)
{
    const std::string_view text = value;
    const std::size_t colon = text.find(':');
    double seconds = 0;
    if (colon == std::string_view::npos || !parse_seconds(std::string(text.substr(0, colon)).c_str(), seconds) ||
        !parse_key_name(text.substr(colon + 1), press.key))
        return "--press wants SECONDS:KEY such as 2.5:esc or 1:a, not '" + std::string(text) + "'";
    press.at_ms = std::uint32_t(seconds * 1000);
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
        if (take_config_option(argc, argv, i, options.config, error)) {
            if (!error.empty())
                return error;
            continue;
        }
        if (!arg.starts_with("--")) {
            if (options.file)
                return "one script at a time, not also '" + std::string(arg) + "'";
            options.file = argv[i];
            continue;
        }
        const bool com = arg == "--com1" || arg == "--com2" || arg == "--com3";
        if (!com && arg != "--press" && arg != "--wait")
            return "unknown option '" + std::string(arg) + "'";
        if (i + 1 == argc)
            return std::string(arg) + " wants a value";
        const char* value = argv[++i];
        if (com) {
            zem::com.device_specs[arg[5] - '1'] = value;
        } else if (arg == "--press") {
            TimedKey press;
            if (error = parse_press(value, press); !error.empty())
                return error;
            options.presses.push_back(press);
        } else if (!parse_seconds(value, options.wait_seconds)) {
            return "--wait wants a number of seconds, not '" + std::string(value) + "'";
        }
    }
    if (!options.file)
        return "which script? give its FILE";
    if (!options.config.keys.empty())
        return "--key has no place here: --press S:KEY presses a key while the script runs";
    return {};
}

void schedule_keys(const std::vector<TimedKey>& presses)
{
    key_schedule = {};
    key_schedule.keys = presses;
    std::stable_sort(key_schedule.keys.begin(), key_schedule.keys.end(),
                     [](const TimedKey& a, const TimedKey& b) { return a.at_ms < b.at_ms; });
    key_schedule.start = clock_ms();
    if (key_schedule.keys.empty())
        return;
    ws_register_class(kKeyClass, KEYTIMER);
    Hwnd timer_window = kNoWindow;
    ws_create_std_window(kKeyClass, kMainResource, &timer_window);
    press_due_keys(timer_window);
}

// The main loop for a while: the terminal window polls the line and shows
// what comes, as it does between commands.
void stay_on_line(double seconds)
{
    const std::uint32_t end = clock_ms() + std::uint32_t(seconds * 1000);
    for (;;) {
        QueuedMessage m;
        if (ws_peek_msg(m, kNoWindow, true)) {
            if (m.msg == WM_QUIT)
                return;
            ws_dispatch_msg(m);
            continue;
        }
        if (com.open_port == 0 || deadline_passed(clock_ms(), end))
            return;
        ws_wait(-1, WaitFor::input, end);
    }
}

}  // namespace

int script_main(int argc, char** argv)
{
    ScriptOptions options;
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
    const Hwnd window = open_terminal_window();
    std::string sent;
    std::uint32_t last_data = clock_ms();
    // A port that does not open has shown its box; the script then says it has no line.
    if (com_open(window))
        com.port_handle = std::make_unique<RecordingLine>(std::move(com.port_handle), sent, last_data);
    schedule_keys(options.presses);
    // As a menu command runs it: the terminal's poll is paused, the script reads the line alone.
    ws_stop_timer(window, kPollTimer);
    run_script_file(window, options.file);
    ws_start_timer(window, kPollTimer, kPollMs);
    stay_on_line(options.wait_seconds);
    com_close();
    print_report(stdout, options.config.cells, sent);
    std::printf("script %s %d\n", kEndNames[int(login_script.end)], login_script.line_counter);
    return 0;
}

}  // namespace zem
