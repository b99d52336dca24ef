/*
 * Holds the steps the tools share: taking common options from argv, reading the configuration,
 * creating the window, and feeding it keys and time. Options are first collected in ConfigOptions
 * and applied later by prepare_session, so --set lines follow the files wherever they stand on the
 * command line. Port specs are the exception and are handed over while parsing. The window comes
 * after the configuration, and keys and the timed loop need the window.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/events.h"
#include "cli/shown_text.h"
#include "comm/com_port.h"
#include "comm/printer.h"
#include "config/config_file.h"
#include "config/port_specs.h"
#include "shell/stop_signals.h"
#include "shell/terminal_window.h"

namespace zem {

namespace {

// fopen succeeds on a directory; the first read is what tells.
bool readable(std::FILE* stream)
{
    int c = std::getc(stream);
    // EOF without an error is an empty file, which counts as readable. A byte that was read is put
    // back below, so the configuration reader still sees it.
    if (c == EOF)
        return !std::ferror(stream);
    std::ungetc(c, stream);
    return true;
}

// A line the file could not give is told, and the session goes on with the
// rest, as the window does.
void read_telling(std::FILE* stream, std::string_view source)
{
    if (const std::string problems = config_read(stream, source); !problems.empty())
        std::fprintf(stderr, "%s\n", problems.c_str());
}

}  // namespace

bool take_config_option(int argc, char** argv, int& i, ConfigOptions& options, std::string& error)
{
    std::string_view arg = argv[i];
    if (arg == "--cells") {
        options.cells = true;
        return true;
    }
    if (arg != "--set" && arg != "--config" && arg != "--key")
        return false;
    // A missing value is reported with true, because the option was recognised; false would let
    // the caller call it unknown.
    if (i + 1 == argc) {
        error = std::string(arg) + " wants a value";
        return true;
    }
    const char* value = argv[++i];
    if (arg == "--config") {
        options.config_files.push_back(value);
    } else if (arg == "--key") {
        PhysicalKey key;
        if (parse_key_name(value, key))
            options.keys.push_back(key);
        else
            error = "--key wants a key name such as a, ctrl+c, up, kp7, f6 or shift+f1, not '" +
                    std::string(value) + "'";
    } else if (!std::strchr(value, '=')) {
        error = "--set wants KEY=VALUE, not '" + std::string(value) + "'";
    } else {
        // Each line gets its own newline, so "--set a=1 --set b=2" becomes two lines of one text.
        options.set_lines += value;
        options.set_lines += '\n';
    }
    return true;
}

std::string read_configuration(const ConfigOptions& options)
{
    for (const char* path : options.config_files) {
        // The "e" closes the stream on exec, so programs started later do not inherit it. Files
        // read before one that fails stay applied.
        std::FILE* stream = std::fopen(path, "re");
        if (!stream)
            return cannot_read(path, errno);
        if (!readable(stream)) {
            // Saved first, since fclose may change errno.
            int error = errno;
            std::fclose(stream);
            return cannot_read(path, error);
        }
        read_telling(stream, path);
    }
    // An empty read is not harmless: every read resets the charset and the
    // text fields, so it happens only when there are lines to give.
    if (!options.set_lines.empty()) {
        // A copy, because fmemopen wants a writable buffer and options is const.
        std::string lines = options.set_lines;
        std::FILE* stream = fmemopen(lines.data(), lines.size(), "r");
        if (!stream)
            return std::string("cannot read the --set lines: ") + std::strerror(errno);
        read_telling(stream, "--set");
    }
    end_start_up_specs();
    return {};
}

std::string prepare_session(const ConfigOptions& options)
{
    printer_capture_in_memory();
    // Installed before the configuration is read, so a box shown while reading is already printed
    // and answered.
    headless_ws.box_responder = answer_box;
    return read_configuration(options);
}

Hwnd open_terminal_window()
{
    catch_stop_signals();
    ws_initialize();
    // The class must be registered before the window is created from it; creation also fills in
    // the client window returned below.
    ws_register_class(kTerminalClass, VTWNDPROC);
    terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
    return terminal_window.client;
}

void post_key(Hwnd window, const PhysicalKey& key)
{
    // Down and up, as a keyboard sends them.
    PhysicalKey release = key;
    release.release = true;
    for (const PhysicalKey& k : {key, release}) {
        const KeyMessage message = key_message(k);
        // A zero msg means there is no message to post for this half of the press.
        if (message.msg != 0)
            ws_post_msg(window, message.msg, key_mp1(message.event), key_mp2(message.event));
    }
}

void press_key(const PhysicalKey& key)
{
    // The keyboard state of the moment, which help requests read.
    headless_ws.shift_down = key.shift;
    headless_ws.ctrl_down = key.ctrl;
    post_key(terminal_window.client, key);
    // The shift and ctrl flags must hold until the queue is empty; clearing them sooner would let
    // a handler see the key without its modifiers.
    while (pump_messages()) {
    }
    headless_ws.shift_down = headless_ws.ctrl_down = false;
}

bool take_com_option(int argc, char** argv, int& i, std::string& error)
{
    const std::string_view arg = argv[i];
    if (arg != "--com1" && arg != "--com2" && arg != "--com3")
        return false;
    // The digit at index 5 picks the port, counted from zero: "--com2" gives '2' - '1', which is
    // 1.
    if (i + 1 == argc)
        error = std::string(arg) + " wants a value";
    else
        give_port_spec(arg[5] - '1', argv[++i]);
    return true;
}

bool parse_seconds(const char* text, double& seconds)
{
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Rejects text with no number, trailing characters as in "12x", and values outside 0 to 86400.
    // Writing !(v >= 0) catches NaN as well. On failure seconds keeps its old value.
    if (end == text || *end != '\0' || !(v >= 0) || v > 86400)
        return false;
    seconds = v;
    return true;
}

bool parse_timed(std::string_view text, std::uint32_t& after_ms, std::string_view& what)
{
    // Splits at the first colon: "1.5:esc" gives 1500 and "esc", while ":esc" fails for want of a
    // number. The result what is a view into text and lives no longer than it does.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    double seconds = 0;
    if (!parse_seconds(std::string(text.substr(0, colon)).c_str(), seconds))
        return false;
    after_ms = std::uint32_t(seconds * 1000);
    what = text.substr(colon + 1);
    return true;
}

void run_window_for(double seconds)
{
    const std::uint32_t end = clock_ms() + std::uint32_t(seconds * 1000);
    for (;;) {
        QueuedMessage m;
        if (ws_peek_msg(m, kNoWindow, true)) {
            if (m.msg == WM_QUIT) {
                ws_post_msg(kNoWindow, WM_QUIT);  // for whoever looks next
                return;
            }
            ws_dispatch_msg(m);
            continue;
        }
        // Checked only with the queue empty. When the port is not open this returns without
        // waiting, whatever time was asked for.
        if (com.open_port == 0 || deadline_passed(clock_ms(), end))
            return;
        ws_wait(-1, WaitFor::input, end);
    }
}

int fail(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "zem-cli %s: %s\n", tool, shown_text(message).c_str());
    return kExitUsage;
}

std::string cannot_read(const char* path, int error)
{
    return "cannot read '" + std::string(path) + "': " + std::strerror(error);
}

}  // namespace zem
