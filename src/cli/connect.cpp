/*
 * Runs one timed session on a COM line without a display: it sets up the window and the optional
 * log, opens the port, types the requested texts and keys from a message loop, then reports the
 * screen. A hook on the port puts the line device inside a recorder, which is handed the LineWatch
 * fields for what was sent and when data last came. The loop reads that time to decide when to
 * type. Hook and log must be in place before the port opens, and the hook must be cleared before
 * the LineWatch goes out of scope.
 */
#include "cli/connect.h"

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
#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/line_reconnect.h"
#include "comm/session_log.h"
#include "shell/menu_commands.h"
#include "shell/status_line.h"
#include "shell/stop_signals.h"
#include "shell/terminal_window.h"
#include "transfer/transfer_dialogs.h"

namespace zem {

namespace {

constexpr const char* kTool = "connect";

constexpr const char* kUsage =
    "usage: zem-cli connect [--com1 SPEC] [--com2 SPEC] [--com3 SPEC] [--set KEY=VALUE]...\n"
    "                       [--config FILE] [--send TEXT]... [--key NAME]... [--wait SECONDS]\n"
    "                       [--cells] [--log FILE]\n"
    "Opens the configured COM port, polls it as the terminal window does and\n"
    "prints the screen and the terminal's state when the time is up or the line goes\n"
    "(with reconnect on, a tty line that goes is waited for until the time is up,\n"
    "and \"status TEXT\" on standard error tells of the wait and the return).\n"
    "  --com1 SPEC      what COM1 leads to: a tty path, or exec:COMMAND (also --com2, --com3)\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --send TEXT      text to send, ^X standing for a control character; in order,\n"
    "                   each once the line has been quiet for 200 ms\n"
    "  --key NAME       a key pressed after the texts, as they are: [shift+][ctrl+]KEY with\n"
    "                   KEY a character, up down left right home end pgup pgdn ins del,\n"
    "                   kp0-kp9 kpdot (Num Lock on), kpminus kpplus kpenter, enter\n"
    "                   backspace tab esc space, f1-f12 or scrolllock\n"
    "  --wait SECONDS   how long to stay on the line (default 2)\n"
    "  --cells          also print each cell's attribute and extended attribute\n"
    "  --log FILE       log everything received into FILE, as File Log File does,\n"
    "                   appending to a file that is there already\n";

constexpr std::uint32_t kQuietMs = 200;      // a line this quiet is waiting for us
constexpr std::uint32_t kLongestWaitMs = 1000;  // a line that never goes quiet gets the text anyway

// The texts and the log file name point into argv and are not copied, so argv must outlive this.
struct ConnectOptions {
    ConfigOptions config;
    std::vector<const char*> sends;
    const char* log_file = nullptr;
    double wait_seconds = 2;
    bool help = false;
};

std::string parse_options(int argc, char** argv, ConnectOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string error;
        if (arg == "--help") {
            options.help = true;
            return {};
        }
        // True means the option was recognised, even when its value was bad, so error has to be
        // checked before going on. Both helpers move i past the value they take.
        if (take_config_option(argc, argv, i, options.config, error) || take_com_option(argc, argv, i, error)) {
            if (!error.empty())
                return error;
            continue;
        }
        if (arg != "--send" && arg != "--wait" && arg != "--log")
            return "unknown option '" + std::string(arg) + "'";
        if (i + 1 == argc)
            return std::string(arg) + " wants a value";
        // The next argument is taken whatever it looks like: "--send --wait" sends the text
        // "--wait".
        const char* value = argv[++i];
        if (arg == "--send")
            options.sends.push_back(value);
        else if (arg == "--log")
            options.log_file = value;
        else if (!parse_seconds(value, options.wait_seconds))
            return "--wait wants a number of seconds, not '" + std::string(value) + "'";
    }
    return {};
}

// What the line does, as the tool watches it.
struct LineWatch {
    std::string sent;
    std::uint32_t last_data = 0;
    std::string line_return;  // what the status line last said of a line that went
};

// Tells of a wait for the line, and of its return, as the status line does.
void report_line_return(LineWatch& watch)
{
    std::string text = line_return_text();
    if (text == watch.line_return)
        return;
    // An empty text is remembered though not printed, so the same message is told again when it
    // comes back after an empty one.
    watch.line_return = text;
    if (!text.empty())
        print_event("status " + text);
}

// The terminal window runs its own poll; the tool only stays on the line,
// typing each text, then each key, once the line has gone quiet.
void talk(const ConnectOptions& options, LineWatch& watch)
{
    const std::uint32_t start = clock_ms();
    // A wait of 2.5 seconds ends 2500 ms after start. The one-day limit in parse_seconds keeps the
    // product at 86,400,000 or less, which fits 32 bits.
    const std::uint32_t end = start + std::uint32_t(options.wait_seconds * 1000);
    std::uint32_t last_send = start;
    std::size_t next_send = 0;
    std::size_t next_key = 0;
    for (;;) {
        QueuedMessage m;
        // Waiting messages go first, so the checks below run only once the queue is empty.
        if (ws_peek_msg(m, kNoWindow, true)) {
            if (m.msg == WM_QUIT)
                return;
            ws_dispatch_msg(m);
            continue;
        }
        report_line_return(watch);
        const std::uint32_t now = clock_ms();
        // A closed port ends the session at once unless a reconnect is pending; then the loop
        // stays until the time is up.
        if ((com.open_port == 0 && !line_reconnect.waiting) || deadline_passed(now, end))
            return;
        const bool typing = next_send < options.sends.size() || next_key < options.config.keys.size();
        // With last_data at 5000, typing may go on from about 5200. If data keeps coming, a
        // last_send of 5000 still lets the next item go at about 6000.
        if (typing && (deadline_passed(now, watch.last_data + kQuietMs) || deadline_passed(now, last_send + kLongestWaitMs))) {
            // Keys are reached only after the last text. One item goes per pass, and the queue is
            // emptied again before the next is considered.
            if (next_send < options.sends.size())
                send_caret_string(options.sends[next_send++]);
            else
                press_key(options.config.keys[next_key++]);
            last_send = now;
            continue;
        }
        // Sleep for one poll interval at most, cut short at the end time so that the session does
        // not overrun it.
        const std::uint32_t next = now + kPollMs;
        ws_wait(-1, WaitFor::input, deadline_passed(next, end) ? end : next);
    }
}

}  // namespace

int connect_main(int argc, char** argv)
{
    ConnectOptions options;
    if (const int status = start_tool(kTool, kUsage, argc, argv, options, parse_options); status >= 0)
        return status;
    // A ZMODEM receive that the host's sender starts runs to its end, as
    // in the window; any other dialog is closed as it opens.
    headless_ws.dialog_responder = [](HeadlessDialog& d) {
        if (d.template_id != kZmodemReceiveDialog)
            ws_post_msg(d.window, WM_COMMAND, DID_CANCEL, CMDSRC_PUSHBUTTON);
    };
    const Hwnd window = open_terminal_window();
    // Before the line opens, so the host's first bytes are in it.
    if (options.log_file) {
        session_log.file_name = options.log_file;
        // The line is not open yet, so a log that cannot be started ends the tool with nothing to
        // close.
        if (!log_continue(window))
            return 1;
        ws_set_menu_check(ws_frame_of(window), IDM_LOG_FILE, true);
    }
    LineWatch watch;
    // Counting from now makes the first text wait for a quiet spell too; a zero here could pass
    // for a line long quiet.
    watch.last_data = clock_ms();
    com.wrap_line = [&watch](std::unique_ptr<LineDevice> line) -> std::unique_ptr<LineDevice> {
        return std::make_unique<RecordingLine>(std::move(line), watch.sent, watch.last_data);
    };
    const bool opened = com_open(window);
    if (opened)
        talk(options, watch);
    com_close();
    reconnect_stop();
    com.wrap_line = nullptr;
    // Without a line there is no report, only status 1; the log is still stopped.
    if (!opened) {
        log_stop();
        return 1;
    }
    log_stop();
    if (log_service())  // the last write may have failed too
        log_report_loss(window);
    print_report(stdout, options.config.cells, watch.sent);
    return end_by_stop_signal(0);
}

}  // namespace zem
