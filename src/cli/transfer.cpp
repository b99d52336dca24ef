/*
 * Runs file transfers by playing the user at the program's own dialogs, without a display. The
 * four tools share transfer_main: it parses the options, prepares the session, opens the port and
 * starts the dialog or the Kermit finish. While a dialog runs, operate_dialog fills it in and
 * presses Start, and watch_field turns field changes into output lines. A timer turns stop signals
 * and the time limit into a Cancel. The callbacks share the state in watch, which must be reset
 * before the port opens, and the protocol's result becomes the exit status.
 */
#include "cli/transfer.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/events.h"
#include "cli/options.h"
#include "cli/shown_text.h"
#include "comm/com_port.h"
#include "config/port_specs.h"
#include "shell/ws_headless.h"
#include "transfer/download_dir.h"
#include "transfer/file_selector.h"
#include "transfer/kermit_transfer.h"
#include "transfer/text_send.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"
#include "transfer/zmodem.h"

namespace zem {

namespace {

// The values index kTools, so the order here and the order of that table must stay the same.
enum class Tool { send, receive, get, finish };

constexpr int kExitFailed = 1;
constexpr int kExitAborted = 3;
constexpr int kExitNotAll = 4;

// What --protocol names: the protocol, how its dialog is set and which tools
// take it.
enum class Protocol { kermit, xmodem, xmodem_1k, xmodem_crc, ymodem, ymodem_g, zmodem, text };

// The two flags count for send and receive only. The get and finish tools take Kermit alone and do
// not look at them.
struct ProtocolName {
    const char* name;
    Protocol protocol;
    bool sends, receives;
};

constexpr ProtocolName kProtocols[] = {
    {"kermit", Protocol::kermit, true, true},
    {"xmodem", Protocol::xmodem, true, true},
    {"xmodem-1k", Protocol::xmodem_1k, true, false},
    {"xmodem-crc", Protocol::xmodem_crc, false, true},
    {"ymodem", Protocol::ymodem, true, true},
    {"ymodem-g", Protocol::ymodem_g, false, true},
    {"zmodem", Protocol::zmodem, true, true},
    {"text", Protocol::text, true, false},
};

// The name XMODEM gives a received file when the user gives none.
constexpr const char* kXmodemDefaultName = "xmodem.tmp";

constexpr const char* kCommonHelp =
    "  --protocol NAME        the protocol: kermit, zmodem, xmodem (128-byte blocks\n"
    "                         sent, checksum received), xmodem-1k (1024-byte blocks\n"
    "                         sent), xmodem-crc (CRC-16 received), ymodem,\n"
    "                         ymodem-g (received streamed; a sender streams when\n"
    "                         the receiver asks) or text (Send Text File: the lines\n"
    "                         typed to the host)\n"
    "  --text, --binary       the dialog's Transfer Mode, for Kermit and a ZMODEM\n"
    "                         receive (as it opens: Binary)\n"
    "  --com1 SPEC            what COM1 leads to: a tty path, or exec:COMMAND (also --com2, --com3)\n"
    "  --set KEY=VALUE        a configuration line, read after every --config file\n"
    "  --config FILE          a configuration file to read, in order; may be repeated\n"
    "  --cancel-after-bytes N presses Cancel once the byte count reaches N\n"
    "  --max-seconds S        presses Cancel after S seconds\n"
    "Prints a line for each change of the dialog's fields (file PATH, percent N,\n"
    "bytes N as each file ends, message TEXT), then result complete, failed or\n"
    "aborted; each message box as 'box TITLE: TEXT' on standard error. Exits 0\n"
    "when complete, 1 when failed, 2 for a bad option, 3 when aborted (also by\n"
    "SIGINT or SIGTERM, which press Cancel so the peer is told), 4 when a ZMODEM\n"
    "session completed without a file it listed or was offered, each named on\n"
    "standard error as 'not sent: PATH' or 'skipped: NAME'.\n";

struct ToolText {
    const char* name;
    const char* usage;
};

const ToolText kTools[] = {
    {"send",
     "usage: zem-cli send --protocol kermit|zmodem|ymodem|xmodem|xmodem-1k [--text|--binary] [--finish]\n"
     "                    [OPTION]... FILE...\n"
     "       zem-cli send --protocol text [--char-delay MS] [--line-delay MS] [--wait-echo]\n"
     "                    [OPTION]... FILE\n"
     "Sends the files through the protocol's Send dialog, as the file selector's Ok\n"
     "would hand them to it (XMODEM and text send one FILE, typed into the dialog).\n"
     "  --finish               tells the Kermit server to finish afterwards\n"
     "  --char-delay MS        text: the pause after each character, 0 to 65535 ms\n"
     "  --line-delay MS        text: the pause after each line, 0 to 65535 ms\n"
     "  --wait-echo            text: each line waits for the host's echo of it\n"
     "                         (the delays and the echo as configured otherwise)\n"},
    {"receive",
     "usage: zem-cli receive --protocol kermit|zmodem|ymodem|ymodem-g|xmodem|xmodem-crc\n"
     "                       [--text|--binary]\n"
     "                       [--dir DIR] [--name NAME] [--overwrite] [OPTION]...\n"
     "Receives the files the host sends through the protocol's Receive dialog.\n"
     "  --dir DIR              where the files go (by default DOWNLOAD_DIR, else the\n"
     "                         desktop's download folder or ~/Downloads, else here)\n"
     "  --name NAME            the XMODEM file's name in DIR (by default xmodem.tmp)\n"
     "  --overwrite            answers Yes when asked to overwrite a file (else No)\n"},
    {"get",
     "usage: zem-cli get --protocol kermit [--text|--binary] [--no-finish] [--dir DIR] [OPTION]... SPEC\n"
     "Asks a Kermit server for the files SPEC names, through the Kermit Get dialog.\n"
     "  --no-finish            leaves the server running afterwards\n"
     "  --dir DIR              where the files go (the download directory; by default\n"
     "                         DOWNLOAD_DIR, else the desktop's download folder or\n"
     "                         ~/Downloads, else here)\n"},
    {"finish",
     "usage: zem-cli finish --protocol kermit [OPTION]...\n"
     "Tells a Kermit server to finish, as the Kermit Finish menu item does, and\n"
     "prints finish acknowledged or finish not acknowledged.\n"},
};

struct TransferOptions {
    Tool tool = Tool::send;
    ConfigOptions config;
    bool protocol_given = false;
    Protocol protocol = Protocol::kermit;
    int mode_button = 0;  // 0: leave the mode as the dialog opens
    const char* name = nullptr;
    bool overwrite = false;
    // Set by --finish for send and by --no-finish for get. Either way the Finish box is clicked
    // once, so the effect is to reverse the state in which the dialog opens.
    bool toggle_finish = false;
    const char* dir = nullptr;
    std::vector<std::string> operands;
    // -1 means no limit. 0 is a real limit and cancels at the first count shown.
    std::int64_t cancel_after_bytes = -1;
    double max_seconds = 0;  // 0: no limit
    // Send Text File's fields; null: as the configuration has them.
    const char* char_delay = nullptr;
    const char* line_delay = nullptr;
    bool wait_echo = false;
    bool help = false;
};

// What the tool sees of the transfer while it runs.
struct TransferWatch {
    Hwnd dialog = kNoWindow;
    std::string file, percent, message;
    std::string bytes;  // the current file's count, printed once the file is done
    std::int64_t cancel_after_bytes = -1;
    bool has_deadline = false;
    std::uint32_t deadline = 0;
    // Keeps Cancel from being pressed twice, and later lets report_result tell an abort from a
    // failure.
    bool cancelled = false;
};

TransferWatch watch;
// Written by the signal handler and read by the timer. This is the type that the language lets a
// handler set without a data race with the code it interrupts.
volatile sig_atomic_t stop_requested = 0;

constexpr const char* kWatchClass = "ZEMCLI";
constexpr int kWatchTimer = 1;
constexpr std::uint32_t kWatchMs = 100;

const char* tool_name(Tool tool)
{
    return kTools[int(tool)].name;
}

bool xmodem(Protocol p)
{
    return p == Protocol::xmodem || p == Protocol::xmodem_1k || p == Protocol::xmodem_crc;
}

bool ymodem(Protocol p)
{
    return p == Protocol::ymodem || p == Protocol::ymodem_g;
}

// The protocol of the name for the tool; "" when it takes it, else why not.
std::string take_protocol(std::string_view name, TransferOptions& o)
{
    for (const ProtocolName& p : kProtocols) {
        if (name != p.name)
            continue;
        const bool taken = o.tool == Tool::send      ? p.sends
                           : o.tool == Tool::receive ? p.receives
                                                     : p.protocol == Protocol::kermit;
        // A known protocol that the tool cannot use ends in the same message as an unknown name:
        // receive with "text" is told which names receive takes.
        if (!taken)
            break;
        o.protocol = p.protocol;
        o.protocol_given = true;
        return {};
    }
    const char* wanted = o.tool == Tool::send      ? "kermit, zmodem, ymodem, xmodem, xmodem-1k or text"
                         : o.tool == Tool::receive ? "kermit, zmodem, ymodem, ymodem-g, xmodem or xmodem-crc"
                                                   : "kermit";
    return "--protocol wants " + std::string(wanted) + " here, not '" + std::string(name) + "'";
}

// Accepts a whole decimal number from 0 up. "12x" fails because parsing stops at the x, an empty
// text because nothing was read, "-1" by the sign test and a number too large for long long
// through errno. On failure count keeps its value.
bool parse_count(const char* text, std::int64_t& count)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < 0)
        return false;
    count = v;
    return true;
}

// A pause of Send Text File, as its dialog's field takes it.
bool parse_delay(const char* text)
{
    std::int64_t ms = 0;
    return parse_count(text, ms) && ms <= 65535;
}

bool parse_seconds(const char* text, double& seconds)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Written as !(v > 0) so that NaN, which fails every comparison, is refused too. The upper
    // limit also stops infinity and keeps the time in milliseconds at 86,400,000 or less, which
    // fits the 32-bit deadline.
    if (end == text || *end != '\0' || !(v > 0) || v > 86400)
        return false;
    seconds = v;
    return true;
}

// An option with a value; false when argv[i] is none of them.
bool take_value_option(std::string_view arg, const char* value, TransferOptions& o, std::string& error)
{
    if (arg == "--com1" || arg == "--com2" || arg == "--com3") {
        // Turns the digit into a zero-based port index: "--com2" gives '2' - '1' = 1.
        give_port_spec(arg[5] - '1', value);
    } else if (arg == "--protocol") {
        error = take_protocol(value, o);
    } else if (arg == "--cancel-after-bytes") {
        if (!parse_count(value, o.cancel_after_bytes))
            error = "--cancel-after-bytes wants a count of bytes, not '" + std::string(value) + "'";
    } else if (arg == "--max-seconds") {
        if (!parse_seconds(value, o.max_seconds))
            error = "--max-seconds wants a number of seconds, not '" + std::string(value) + "'";
    } else if ((arg == "--char-delay" || arg == "--line-delay") && o.tool == Tool::send) {
        // The number is only checked here. The text itself is kept, because operate_dialog types
        // it into the dialog's field; a null pointer leaves the configured delay in place.
        if (!parse_delay(value))
            error = std::string(arg) + " wants a number of milliseconds from 0 to 65535, not '" + value + "'";
        (arg == "--char-delay" ? o.char_delay : o.line_delay) = value;
    } else if (arg == "--dir" && (o.tool == Tool::receive || o.tool == Tool::get)) {
        o.dir = value;
    } else if (arg == "--name" && o.tool == Tool::receive) {
        o.name = value;
    } else {
        // An option that belongs to another tool also ends here, so --name given to send is
        // reported as unknown.
        return false;
    }
    return true;
}

std::string parse_options(int argc, char** argv, TransferOptions& o)
{
    bool operands_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string error;
        // Only two dashes start an option, so "-" and "-x" are operands. After a bare "--"
        // everything is, which allows file names that begin with two dashes.
        if (operands_only || !arg.starts_with("--")) {
            if (o.tool != Tool::send && o.tool != Tool::get)
                return "unexpected argument '" + std::string(arg) + "'";
            o.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            operands_only = true;
        } else if (arg == "--help") {
            o.help = true;
            return {};
        } else if ((arg == "--text" || arg == "--binary") && o.tool != Tool::finish) {
            // Both options write the same field, so the last one given wins.
            o.mode_button = arg == "--text" ? kFirstModeButton : kSecondModeButton;
        } else if (arg == "--wait-echo" && o.tool == Tool::send) {
            o.wait_echo = true;
        } else if (arg == "--overwrite" && o.tool == Tool::receive) {
            o.overwrite = true;
        } else if ((arg == "--finish" && o.tool == Tool::send) || (arg == "--no-finish" && o.tool == Tool::get)) {
            o.toggle_finish = true;
        } else if (arg != "--key" && arg != "--cells" && take_config_option(argc, argv, i, o.config, error)) {
            // --key and --cells are held back from the shared parser because these tools have no
            // use for them; they go on to the unknown option message.
            if (!error.empty())
                return error;
        } else if (i + 1 < argc && take_value_option(arg, argv[i + 1], o, error)) {
            if (!error.empty())
                return error;
            // Skips the value, but only after the option was recognised; until then argv[i + 1]
            // might be an argument in its own right.
            ++i;
        } else {
            // A valued option at the very end never reached take_value_option, as there was no
            // value to pass. It is picked out here so that the message speaks of the missing value
            // instead of an unknown option.
            const bool valued = arg == "--protocol" || arg == "--dir" || arg == "--name" || arg == "--cancel-after-bytes" ||
                                arg == "--max-seconds" || arg == "--char-delay" || arg == "--line-delay" ||
                                arg.starts_with("--com");
            return valued && i + 1 == argc ? std::string(arg) + " wants a value"
                                           : "unknown option '" + std::string(arg) + "'";
        }
    }
    // The checks on combinations wait until the loop is over, so the order of options does not
    // matter: --finish may come before --protocol. The flag is needed because the protocol field
    // starts as Kermit and cannot show whether one was named.
    if (!o.protocol_given)
        return "--protocol is wanted";
    if (o.tool == Tool::send && o.operands.empty())
        return "send wants at least one FILE";
    if (o.tool == Tool::send && xmodem(o.protocol) && o.operands.size() != 1)
        return "XMODEM sends one FILE";
    if (o.protocol == Protocol::text && o.operands.size() != 1)
        return "text sends one FILE";
    if ((o.char_delay || o.line_delay || o.wait_echo) && o.protocol != Protocol::text)
        return "--char-delay, --line-delay and --wait-echo are for --protocol text";
    // Only the dialogs with Text and Binary buttons take a mode.
    if (o.mode_button != 0 && (xmodem(o.protocol) || ymodem(o.protocol) || o.protocol == Protocol::text ||
                               (o.protocol == Protocol::zmodem && o.tool == Tool::send)))
        return "--text and --binary are for Kermit and a ZMODEM receive";
    if (o.toggle_finish && o.protocol != Protocol::kermit)
        return "--finish is for Kermit";
    if (o.name && !xmodem(o.protocol))
        return "--name is for XMODEM: other protocols name their files";
    if (o.overwrite && (o.protocol == Protocol::kermit || ymodem(o.protocol)))
        return "--overwrite is for XMODEM and ZMODEM: Kermit and YMODEM never overwrite";
    if (o.tool == Tool::get && o.operands.size() != 1)
        return "get wants one SPEC";
    return {};
}

// The files as the selector lists them: full paths of regular files.
std::string full_paths(std::vector<std::string>& files)
{
    for (std::string& file : files) {
        if (file.find('\n') != std::string::npos)
            return "cannot send '" + file + "': a file list cannot hold a line end";
        // Opened only to find out whether it can be read, so the reason is reported before the
        // session starts and the peer is involved.
        std::FILE* stream = std::fopen(file.c_str(), "rbe");
        if (!stream)
            return cannot_read(file.c_str(), errno);
        std::fclose(stream);
        std::error_code error;
        // Opening is not proof enough: on Linux a directory can be opened for reading this way and
        // would pass the test above.
        if (!std::filesystem::is_regular_file(file, error))
            return "cannot send '" + file + "': not a regular file";
        // Replaces the operand in place, so the file list and the typed XMODEM or text field both
        // get the full path.
        file = std::filesystem::absolute(file, error).string();
    }
    return {};
}

void print_line(const char* label, const std::string& text)
{
    std::printf("%s %s\n", label, shown_text(text).c_str());
    // Flushed line by line, because output to a pipe is otherwise held back and a reader would see
    // no progress until the end.
    std::fflush(stdout);
}

// Prints the last count held for a file and forgets it. Clearing it means that a second call, such
// as the one after the dialog has closed, does not print the same count again.
void print_bytes_of_file()
{
    if (!watch.bytes.empty())
        print_line("bytes", watch.bytes);
    watch.bytes.clear();
}

// Presses Cancel as the user would; Finish runs without a dialog and is
// stopped through the flag its dialog would set.
void cancel_transfer()
{
    if (watch.cancelled)
        return;
    // Set before the click: handling the click may write a field, which can lead back here through
    // watch_field.
    watch.cancelled = true;
    if (watch.dialog != kNoWindow && headless_dialog(watch.dialog))
        headless_click(watch.dialog, DID_CANCEL);
    else
        transfer.transfer_abort = true;
}

// Empty texts are neither printed nor remembered, so a field that goes "A", empty, "A" gives one
// line.
void show_changed(std::string& last, const char* label, const std::string& text)
{
    if (text.empty() || text == last)
        return;
    last = text;
    print_line(label, text);
}

// The fields as the protocol writes them; those the dialog sets before
// Start are not progress.
void watch_field(const HeadlessDialog& dialog, int id, const std::string& text)
{
    // Leaves out fields of other dialogs, such as a question box, and whatever is written while no
    // transfer is busy.
    if (dialog.window != watch.dialog || !(transfer_dialogs.xmit_busy || transfer_dialogs.recv_busy))
        return;
    switch (id) {
    case kFieldFileName:
        // A new name ends the previous file: its byte count is printed before the new file line.
        // The percent is forgotten so that the next file's value is shown even if it equals the
        // last one; two files that both go straight to 100 each get a percent line.
        if (!text.empty() && text != watch.file) {
            print_bytes_of_file();
            watch.percent.clear();
        }
        show_changed(watch.file, "file", text);
        break;
    case kFieldBytes:
        if (text.empty())
            break;
        // Only held, not printed, since the count changes constantly. The limit is compared with
        // each count as it comes: with a limit of 5000, a count of 4096 passes and 5120 presses
        // Cancel. A text that is not a plain number cannot trigger it.
        watch.bytes = text;
        if (std::int64_t count = 0; watch.cancel_after_bytes >= 0 && parse_count(text.c_str(), count) &&
                                    count >= watch.cancel_after_bytes)
            cancel_transfer();
        break;
    case kFieldPercent: show_changed(watch.percent, "percent", text); break;
    case kFieldMessage: show_changed(watch.message, "message", text); break;
    default: break;
    }
}

MResult watch_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    // The signal handler only sets a flag; the Cancel itself is pressed here, in the message loop,
    // where calling into the dialog is allowed. The deadline may therefore be noticed a timer tick
    // late.
    if (stop_requested || (watch.has_deadline && deadline_passed(clock_ms(), watch.deadline)))
        cancel_transfer();
    return 0;
}

void on_stop_signal(int)
{
    stop_requested = 1;
}

void catch_stop_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls such as read carry on after the signal, so that it does not
    // show up as an error on the line.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The file an XMODEM receive creates: NAME in DIR, the download directory
// or here.
std::string xmodem_target(const TransferOptions& o)
{
    const std::optional<std::string> download = download_directory();
    std::error_code error;
    // The first of these that exists is used: a non-empty DIR, the download directory, the current
    // directory. DIR /tmp/in without a name gives /tmp/in/xmodem.tmp. An absolute NAME replaces
    // the directory altogether, as path joining does.
    const std::filesystem::path base = o.dir && *o.dir ? std::filesystem::path(o.dir)
                                       : download ? std::filesystem::path(*download)
                                                  : std::filesystem::current_path(error);
    return (base / (o.name ? o.name : kXmodemDefaultName)).string();
}

// The user at the dialog: the mode, Finish, the field, then Start.
void operate_dialog(const TransferOptions& o, HeadlessDialog& d)
{
    // Must come before the clicks: watch_field ignores other windows, and cancel_transfer needs to
    // know which dialog to cancel.
    watch.dialog = d.window;
    // The second mode button selects the variant in these dialogs. parse_options refuses --text
    // and --binary for XMODEM and YMODEM, so the click below cannot undo this one.
    if (o.protocol == Protocol::xmodem_1k || o.protocol == Protocol::xmodem_crc || o.protocol == Protocol::ymodem_g)
        headless_click(d.window, kSecondModeButton);
    if (o.mode_button != 0)
        headless_click(d.window, o.mode_button);
    if (o.toggle_finish)
        headless_click(d.window, kFinishBox);
    // Kermit, YMODEM and ZMODEM sends type no name, because they get their files from the list
    // that transfer_main has written.
    if (o.tool == Tool::send && (xmodem(o.protocol) || o.protocol == Protocol::text))
        headless_type(d.window, kFieldFileName, o.operands[0]);
    else if (o.tool == Tool::receive && xmodem(o.protocol))
        headless_type(d.window, kFieldFileName, xmodem_target(o));
    else if (o.tool == Tool::receive && o.dir)
        headless_type(d.window, kFieldFileName, o.dir);
    // Here the field holds the server's file SPEC, so it cannot carry DIR as well; that is why
    // transfer_main hands DIR over in the environment.
    if (o.tool == Tool::get)
        headless_type(d.window, kFieldFileName, o.operands[0]);
    if (o.char_delay)
        headless_type(d.window, kCharDelayField, o.char_delay);
    if (o.line_delay)
        headless_type(d.window, kLineDelayField, o.line_delay);
    // A click reverses the box, so it is clicked only when off. Otherwise --wait-echo would turn
    // the echo off where the configuration has it on.
    if (o.wait_echo && !ws_query_button_checked(d.window, kWaitEchoBox))
        headless_click(d.window, kWaitEchoBox);
    // Start comes last, since the transfer takes its settings from the fields filled in above.
    headless_click(d.window, DID_OK);
}

// The remaining case covers the three XMODEM variants. Text would land there too, but run_dialog
// opens its dialog separately and does not ask.
int dialog_protocol(Protocol p)
{
    return p == Protocol::kermit ? kProtocolKermit
           : p == Protocol::zmodem ? kProtocolZmodem
           : ymodem(p)             ? kProtocolYmodem
                                   : kProtocolXmodem;
}

// The files a completed ZMODEM session left out, each named; whether any was.
bool name_files_left_out(const TransferOptions& o)
{
    if (o.protocol != Protocol::zmodem)
        return false;
    // Each side keeps its own list: the sender the paths it did not send, the receiver the names
    // it skipped.
    const std::vector<std::string>& left = o.tool == Tool::send ? zm_sender.not_sent : zm_receiver.skipped;
    for (const std::string& name : left)
        std::fprintf(stderr, "%s: %s\n", o.tool == Tool::send ? "not sent" : "skipped", shown_text(name).c_str());
    std::fflush(stderr);
    return !left.empty();
}

// Runs the transfer dialog; the protocol's result.
int run_dialog(const TransferOptions& o, Hwnd owner)
{
    // Both callbacks must be in place before a dialog opens, because it is operated and watched
    // while the open call is still running. The options are captured by reference and have to
    // outlive the dialog.
    headless_ws.dialog_responder = [&o](HeadlessDialog& d) { operate_dialog(o, d); };
    headless_ws.text_observer = watch_field;
    switch (o.tool) {
    case Tool::send:
        if (o.protocol == Protocol::text)
            open_text_send_dialog(owner);
        else
            open_transfer_dialog(owner, dialog_protocol(o.protocol), 0);
        break;
    case Tool::receive: open_transfer_dialog(owner, dialog_protocol(o.protocol), 1); break;
    default: open_transfer_dialog(owner, kProtocolKermitGet, 1); break;
    }
    // The count of a file is normally printed when the next name appears; the last file has no
    // successor, so it is done here.
    print_bytes_of_file();
    return transfer_dialogs.transfer_result;
}

// As the Kermit Finish menu item: no dialog, the result box.
int run_finish(Hwnd owner)
{
    // No dialog is opened, so watch.dialog stays empty and a stop signal or the time limit acts
    // through the abort flag.
    const int result = kermit_transfer(kNoWindow, kKermitFinish, nullptr, nullptr);
    show_transfer_result(result, owner);
    print_line("finish", result == 1 ? "acknowledged" : "not acknowledged");
    return result;
}

int report_result(const TransferOptions& o, int result)
{
    // A result of 1 is success and -1 an abort. A Cancel that came too late to matter still counts
    // as complete. With result 0 the exit status is 3 if Cancel was pressed and 1 if not.
    const bool aborted = result == -1 || (watch.cancelled && result != 1);
    print_line("result", result == 1 ? "complete" : aborted ? "aborted" : "failed");
    if (result == 1)
        return name_files_left_out(o) ? kExitNotAll : 0;
    return aborted ? kExitAborted : kExitFailed;
}

int transfer_main(Tool tool, int argc, char** argv)
{
    TransferOptions options;
    options.tool = tool;
    std::string error = parse_options(argc, argv, options);
    if (!error.empty() || options.help) {
        if (!options.help)
            return fail(tool_name(tool), error);
        std::fputs(kTools[int(tool)].usage, stdout);
        std::fputs(kCommonHelp, stdout);
        return 0;
    }
    // Done before the session is prepared, so a mistyped file name ends the run without touching
    // the line.
    if (tool == Tool::send && !(error = full_paths(options.operands)).empty())
        return fail(tool_name(tool), error);
    error = prepare_session(options.config);
    if (!error.empty())
        return fail(tool_name(tool), error);
    // The dialog reads the download directory as it opens.
    if (tool == Tool::get && options.dir)
        setenv("DOWNLOAD_DIR", options.dir, 1);

    ws_initialize();
    ws_register_class(kWatchClass, watch_proc);
    Hwnd window = kNoWindow;
    // This window owns the timer, the port and the dialogs; the tool opens no terminal window.
    ws_create_std_window(kWatchClass, kMainResource, &window);
    catch_stop_signals();
    if (options.overwrite)
        cli_events.question_answer = MBID_YES;
    watch = {};
    watch.cancel_after_bytes = options.cancel_after_bytes;
    watch.has_deadline = options.max_seconds > 0;
    // Counted from here, before the port is opened, so a slow open uses up part of the limit: 2.5
    // seconds gives a deadline 2500 ms from now. Without a limit the value is not looked at.
    watch.deadline = clock_ms() + std::uint32_t(options.max_seconds * 1000);
    ws_start_timer(window, kWatchTimer, kWatchMs);

    int result = 0;
    // A port that does not open leaves the result at 0, which is reported as failed with exit
    // status 1.
    if (!com_open(window)) {
        result = 0;
    } else if (tool == Tool::send && !xmodem(options.protocol) && options.protocol != Protocol::text &&
               !write_file_list(options.operands)) {
        // Reached when the list for a Kermit, YMODEM or ZMODEM send cannot be written. The result
        // is still 0, so this also ends as failed.
        ws_message_box(window, "Unable to Create File List!", "ZEM", MB_OK | MB_WARNING);
    } else {
        result = tool == Tool::finish ? run_finish(window) : run_dialog(options, window);
    }
    com_close();
    return report_result(options, result);
}

}  // namespace

// The four entry points differ only in the Tool they pass. The options taken, the usage text and
// the dialog all follow from it.
int send_main(int argc, char** argv)
{
    return transfer_main(Tool::send, argc, argv);
}

int receive_main(int argc, char** argv)
{
    return transfer_main(Tool::receive, argc, argv);
}

int get_main(int argc, char** argv)
{
    return transfer_main(Tool::get, argc, argv);
}

int finish_main(int argc, char** argv)
{
    return transfer_main(Tool::finish, argc, argv);
}

}  // namespace zem
