/*
 * Plays the user of the dialer on a headless terminal: it opens the port, issues the dial command,
 * answers the dialog, issues the further menu commands, polls the line for a while and prints the
 * screen and results. The dialog runs inside the menu command, so the user's part is done by
 * answer_dialer, a responder called when a dialog opens, and by timed presses it schedules. These
 * callbacks share the global run with dial_main, which must reset it and fill in its options
 * before the first dial. Once a quit is seen, the remaining commands and the final polling are
 * skipped.
 */
#include "cli/dial.h"

#include <cstdint>
#include <cstdio>
#include <optional>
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
#include "config/settings.h"
#include "dialer/autodial.h"
#include "dialer/dialer_flags.h"
#include "shell/menu_commands.h"
#include "shell/stop_signals.h"
#include "shell/terminal_window.h"

namespace zem {

namespace {

constexpr const char* kTool = "dial";

constexpr const char* kUsage =
    "usage: zem-cli dial [--com1 SPEC]... [--config FILE]... [--set KEY=VALUE]... [--number TEXT]\n"
    "                    [--press SECONDS:ACTION]... [--then ACTION]... [--answer yes|no]\n"
    "                    [--wait SECONDS] [--times] [--cells]\n"
    "Opens the configured COM port, runs Modem Dial with Go pressed, then each --then\n"
    "command, then polls the line as the terminal window does, and prints the screen.\n"
    "  --com1 SPEC      what COM1 leads to: a tty path, or exec:COMMAND (also --com2, --com3)\n"
    "  --config FILE    a configuration file to read, in order; may be repeated\n"
    "  --set KEY=VALUE  a configuration line, read after every --config file\n"
    "  --number TEXT    typed into the dialer's number field (else it shows `phone`)\n"
    "  --press S:ACTION done S seconds after Go is first pressed: cancel, esc, space,\n"
    "                   click (on the dialog) or go (Enter, which presses Go)\n"
    "  --then ACTION    a menu command once the dial is over, in order: dial, hangup,\n"
    "                   login or exit\n"
    "  --answer yes|no  the answer to Yes/No boxes (default no)\n"
    "  --wait SECONDS   how long to poll the line at the end (default 1)\n"
    "  --times          each event on standard error after +MS, milliseconds since the start\n"
    "  --cells          also print each cell's attribute and extended attribute\n"
    "Standard error: 'box TITLE: TEXT' for each box, 'status TEXT' for each change of\n"
    "the dialer's status line. Standard output: the report, then 'dial R' for each\n"
    "dialer result (1 connected), 'line_connected B' and 'baud N'.\n";

// Before the dial, the window polls for a moment as it does from its start:
// a program on an exec: line starts with the first use of the line.
constexpr double kSettleSeconds = 0.1;

enum class PressAction { cancel, esc, space, click, go };

struct NamedPress {
    const char* name;
    PressAction action;
};

const NamedPress kPressActions[] = {
    {"cancel", PressAction::cancel}, {"esc", PressAction::esc}, {"space", PressAction::space},
    {"click", PressAction::click},   {"go", PressAction::go},
};

struct NamedCommand {
    const char* name;
    int item;
};

const NamedCommand kThenCommands[] = {
    {"dial", IDM_DIAL}, {"hangup", IDM_HANGUP}, {"login", IDM_LOGIN}, {"exit", IDM_EXIT},
};

// One --press: after_ms counts from the first time the dialer opens and Go is clicked, not from
// the start of the tool.
struct Press {
    std::uint32_t after_ms = 0;
    PressAction action = PressAction::cancel;
};

struct DialOptions {
    ConfigOptions config;
    // Left unset when the option is absent, so that --number "" still types an empty text instead
    // of keeping the number shown.
    std::optional<std::string> number;
    std::vector<Press> presses;
    std::vector<int> then;
    double wait_seconds = 1;
    bool help = false;
};

// The run: whether Go has been pressed, what the line saw, the dialer's results.
struct DialRun {
    DialOptions options;
    bool went = false;
    std::string sent;
    std::uint32_t last_data = 0;
    std::vector<int> results;
};

// Global because answer_dialer is handed nothing but the dialog and has to find the options and
// the went flag here.
DialRun run;

// "2.5:esc" gives after_ms 2500 and the esc action. When the action is unknown, after_ms has been
// set already, so the press is of use only if this returns true.
bool parse_press(std::string_view text, Press& press)
{
    std::string_view name;
    if (!parse_timed(text, press.after_ms, name))
        return false;
    for (const NamedPress& p : kPressActions)
        if (name == p.name) {
            press.action = p.action;
            return true;
        }
    return false;
}

std::string parse_options(int argc, char** argv, DialOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string error;
        if (arg == "--help") {
            options.help = true;
            return {};
        }
        // This has to come before take_config_option, which would accept --key and store keys that
        // no code here presses.
        if (arg == "--key")
            return "unknown option '--key'";
        if (take_config_option(argc, argv, i, options.config, error) || take_com_option(argc, argv, i, error)) {
            if (!error.empty())
                return error;
            continue;
        }
        if (arg == "--times") {
            cli_events.times = true;
            continue;
        }
        if (arg != "--number" && arg != "--press" && arg != "--then" && arg != "--answer" && arg != "--wait")
            return "unknown option '" + std::string(arg) + "'";
        if (i + 1 == argc)
            return std::string(arg) + " wants a value";
        // The view serves the comparisons; parse_seconds below gets argv[i] itself, because it
        // needs a terminated string.
        const std::string_view value = argv[++i];
        if (arg == "--number") {
            options.number = std::string(value);
        } else if (arg == "--press") {
            Press press;
            if (!parse_press(value, press))
                return "--press wants SECONDS:ACTION with ACTION cancel, esc, space, click or go, not '" +
                       std::string(value) + "'";
            options.presses.push_back(press);
        } else if (arg == "--then") {
            bool known = false;
            for (const NamedCommand& c : kThenCommands)
                if (value == c.name) {
                    // Repeats are kept, so "--then hangup --then dial" queues both commands in
                    // that order.
                    options.then.push_back(c.item);
                    known = true;
                }
            if (!known)
                return "--then wants dial, hangup, login or exit, not '" + std::string(value) + "'";
        } else if (arg == "--answer") {
            if (value != "yes" && value != "no")
                return "--answer wants yes or no, not '" + std::string(value) + "'";
            cli_events.question_answer = value == "yes" ? MBID_YES : MBID_NO;
        } else if (!parse_seconds(argv[i], options.wait_seconds)) {
            return "--wait wants a number of seconds, not '" + std::string(value) + "'";
        }
    }
    return {};
}

// The dialer dialog open now, innermost first.
Hwnd dialer_dialog()
{
    // The search runs from the back and passes over other dialogs, so a dialer that lies beneath
    // another one is still found.
    for (auto d = headless_ws.dialogs.rbegin(); d != headless_ws.dialogs.rend(); ++d)
        if (d->template_id == kAutodialDialog)
            return d->window;
    return kNoWindow;
}

// The result of parse_key_name is not looked at, so name must be one that it knows.
void post_named_key(Hwnd dialog, const char* name)
{
    PhysicalKey key;
    parse_key_name(name, key);
    post_key(dialog, key);
}

void press(PressAction action)
{
    // The dialog is looked up when the press falls due, not when it was scheduled. A press that
    // comes after the dialer has closed does nothing.
    const Hwnd dialog = dialer_dialog();
    if (dialog == kNoWindow)
        return;
    switch (action) {
    case PressAction::cancel: headless_click(dialog, DID_CANCEL); break;
    case PressAction::esc: post_named_key(dialog, "esc"); break;
    case PressAction::space: post_named_key(dialog, "space"); break;
    case PressAction::click: ws_post_msg(dialog, WM_BUTTON1DOWN, make_param(1, 1)); break;
    case PressAction::go: post_named_key(dialog, "enter"); break;
    }
}

// The user of the dialer: the number typed when one is given, Go pressed.
void answer_dialer(HeadlessDialog& d)
{
    // The responder is called for other dialogs as well; those are left alone.
    if (d.template_id != kAutodialDialog)
        return;
    // The number goes in before Go is clicked, so that the dial starts with it.
    if (run.options.number)
        headless_type(d.window, kNumberField, *run.options.number);
    headless_click(d.window, DID_OK);
    // A later dial command gets its number and its Go as well, but the timed presses are started
    // only once, for the first dialer.
    if (run.went)
        return;
    run.went = true;
    std::vector<TimedAction> presses;
    // The action is captured by value, since the function runs long after the loop variable is
    // gone.
    for (const Press& p : run.options.presses)
        presses.push_back({p.after_ms, [action = p.action] { press(action); }});
    start_timed_actions(std::move(presses));
}

// What the terminal sends is kept, on every line the port opens.
void record_line()
{
    // The cast keeps a recorder from being wrapped in another one, which makes this harmless to
    // call repeatedly on the same line.
    if (com.open_port != 0 && !dynamic_cast<RecordingLine*>(com.port_handle.get()))
        com.port_handle = std::make_unique<RecordingLine>(std::move(com.port_handle), run.sent, run.last_data);
}

// Runs the menu command as the menu does; false when the program is ending.
bool menu_command_done(int item)
{
    // Called before and after the command, because the command may replace the line and the new
    // device would otherwise go unrecorded.
    record_line();
    // Sent, not posted: the command, with any dialog it runs, is over when this returns, so the
    // dialer's result can be read right after it.
    ws_send_msg(terminal_window.client, WM_COMMAND, MParam(item), CMDSRC_MENU);
    if (item == IDM_DIAL)
        run.results.push_back(autodial.dialog_result);
    record_line();
    QueuedMessage m;
    while (ws_peek_msg(m, kNoWindow, true)) {
        if (m.msg == WM_QUIT) {
            // Taking the quit off the queue removed it, so it is put back for a loop that may
            // still run.
            ws_post_msg(kNoWindow, WM_QUIT);
            return false;
        }
        ws_dispatch_msg(m);
    }
    return true;
}

}  // namespace

int dial_main(int argc, char** argv)
{
    // Both globals start afresh before the options are parsed, since parsing writes into
    // run.options.
    run = {};
    timed_actions = {};
    // Set before anything can print an event, as --times measures from here.
    cli_events.start = clock_ms();
    if (const int status = start_tool(kTool, kUsage, argc, argv, run.options, parse_options); status >= 0)
        return status;
    const Hwnd window = open_terminal_window();
    watch_dialer_status();
    headless_ws.dialog_responder = answer_dialer;
    // A port that does not open has shown its box; the dialer then says so too.
    com_open(window);
    // The recorder goes on before the first polling; if the port did not open, this does nothing.
    record_line();
    run_window_for(kSettleSeconds);
    // With "--then exit --then dial", the quit makes running false and the second dial is never
    // issued.
    bool running = menu_command_done(IDM_DIAL);
    for (std::size_t i = 0; running && i < run.options.then.size(); ++i)
        running = menu_command_done(run.options.then[i]);
    if (running)
        run_window_for(run.options.wait_seconds);
    com_close();
    print_report(stdout, run.options.config.cells, run.sent);
    // One line per dial command in the order run, so a dial queued by --then adds a second one.
    for (int result : run.results)
        std::printf("dial %d\n", result);
    // The flag and the speed are read after com_close, so they show what is left once the port is
    // closed.
    std::printf("line_connected %d\n", dialer.line_connected ? 1 : 0);
    std::printf("baud %u\n", unsigned(settings.baud));
    return end_by_stop_signal(0);
}

}  // namespace zem
