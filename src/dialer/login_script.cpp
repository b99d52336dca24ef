#include "dialer/login_script.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/com_port.h"
#include "config/settings.h"
#include "dialer/script_waits.h"

namespace zem {

LoginScriptState login_script;

namespace {

constexpr std::size_t kLineLength = 80;
constexpr std::size_t kLongestWord = 18;
constexpr std::size_t kNumberDigits = 8;
constexpr std::uint32_t kDefaultWaitSeconds = 10;
constexpr std::uint32_t kDefaultLoopCount = 10;
constexpr std::uint32_t kDefaultQuietSeconds = 5;
constexpr const char* kDigits = "0123456789";
constexpr const char* kDigitOrQuote = "0123456789\"";
constexpr std::size_t kNone = std::string_view::npos;

enum class Step { next, stop };

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Stops the run; the box tells the user why, when the script is the one to say.
Step stop(ScriptEnd end, const std::string& text = {})
{
    if (!text.empty())
        ws_message_box(login_script.window, text.c_str(), "ZEM", MB_OK | MB_WARNING);
    login_script.end = end;
    return Step::stop;
}

// A statement that failed: under severity abort the script stops with its
// box; under continue the failure is noted for if_err_goto.
Step failure(const std::string& text)
{
    if (login_script.script_severity == ScriptSeverity::keep_going) {
        login_script.script_error = true;
        return Step::next;
    }
    return stop(ScriptEnd::failure, text);
}

Step after_wait(WaitEnd end, const std::string& timeout_text)
{
    switch (end) {
    case WaitEnd::found: return Step::next;
    case WaitEnd::timed_out: return failure(timeout_text);
    case WaitEnd::escape: return stop(ScriptEnd::escape, "Script Aborted!");
    case WaitEnd::line_gone: return stop(ScriptEnd::failure);
    case WaitEnd::quit: return stop(ScriptEnd::escape);
    }
    return Step::stop;
}

// One line of the file: its first 80 characters, cut at the first control
// character or byte from 0x80 up (so a tab ends it). The rest of a longer
// line is dropped: it never runs as a statement of its own.
bool read_line(std::FILE* file, std::string& line)
{
    line.clear();
    bool cut = false;
    int c = std::getc(file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (c < 0x20 || c >= 0x80)
            cut = true;
        if (!cut && line.size() < kLineLength)
            line += char(c);
    }
    return true;
}

// A run of at most eight digits at pos; pos moves past what was read.
std::uint32_t read_number(std::string_view args, std::size_t& pos)
{
    std::uint32_t n = 0;
    for (std::size_t digits = 0; pos < args.size() && is_digit(args[pos]) && digits < kNumberDigits; ++pos, ++digits)
        n = n * 10 + std::uint32_t(args[pos] - '0');
    return n;
}

// The text after the quote at open, up to the next quote or the end of the
// line; after is the position past its closing quote.
std::string_view quoted(std::string_view args, std::size_t open, std::size_t& after)
{
    const std::size_t close = args.find('"', open + 1);
    after = close == kNone ? args.size() : close + 1;
    return args.substr(open + 1, (close == kNone ? args.size() : close) - open - 1);
}

std::string_view skip_blanks(std::string_view args)
{
    const std::size_t start = args.find_first_not_of(' ');
    return start == kNone ? std::string_view() : args.substr(start);
}

Step run_cr(std::string_view)
{
    com_put_char('\r');
    return Step::next;
}

Step run_break(std::string_view)
{
    com_send_break();
    return Step::next;
}

Step run_sync(std::string_view args)
{
    std::size_t pos = args.find_first_of(kDigits);
    const std::uint32_t seconds = pos == kNone ? kDefaultQuietSeconds : read_number(args, pos);
    return after_wait(script_sync(login_script.window, seconds), {});
}

Step run_type(std::string_view args)
{
    const std::size_t open = args.find('"');
    if (open == kNone)
        return Step::next;
    std::size_t after = 0;
    send_caret_string(std::string(quoted(args, open, after)).c_str());
    return Step::next;
}

Step run_wait(std::string_view args)
{
    std::size_t pos = args.find_first_of(kDigitOrQuote);
    std::uint32_t seconds = kDefaultWaitSeconds;
    if (pos != kNone && is_digit(args[pos]))
        seconds = read_number(args, pos);
    if (args.find('"') == kNone)
        return after_wait(script_pause(login_script.window, seconds), {});
    std::size_t after = 0;
    const std::string text(quoted(args, args.find('"', pos), after));
    if (text.empty())
        return Step::next;
    return after_wait(script_wait_for(login_script.window, text, seconds), "'Wait' Timeout on '" + text + "'");
}

Step run_loop(std::string_view args)
{
    std::size_t pos = args.find_first_of(kDigitOrQuote);
    if (pos == kNone)
        return Step::next;
    std::uint32_t count = kDefaultLoopCount;
    if (is_digit(args[pos])) {
        count = read_number(args, pos);
        if ((pos = args.find('"', pos)) == kNone)
            return Step::next;
    }
    std::size_t after = 0;
    const std::string_view send = quoted(args, pos, after);
    if ((pos = args.find_first_of(kDigitOrQuote, after)) == kNone)
        return Step::next;
    std::uint32_t seconds = kDefaultWaitSeconds;
    if (is_digit(args[pos])) {
        seconds = read_number(args, pos);
        if ((pos = args.find('"', pos)) == kNone)
            return Step::next;
    }
    const std::string expect(quoted(args, pos, after));
    if (expect.empty())
        return Step::next;
    return after_wait(script_loop_send(login_script.window, send, count, expect, seconds),
                      "'Loop' Timeout on '" + expect + "'");
}

// Exactly HH:MM.
bool is_clock_time(std::string_view text)
{
    return text.size() == 5 && is_digit(text[0]) && is_digit(text[1]) && text[2] == ':' && is_digit(text[3]) &&
           is_digit(text[4]);
}

Step run_sleep_until(std::string_view args)
{
    const std::size_t pos = args.find_first_of(kDigits);
    if (pos == kNone)
        return Step::next;
    const std::string_view at = args.substr(pos);
    if (!is_clock_time(at))
        return failure("Invalid Data Format (sleep)");
    const int hour = (at[0] - '0') * 10 + (at[1] - '0');
    const int minute = (at[3] - '0') * 10 + (at[4] - '0');
    if (hour > 23 || minute > 59)
        return failure("Invalid Time (sleep)");
    const WaitEnd end = script_sleep_until(login_script.window, hour, minute);
    // Escape here only ends the sleep.
    return end == WaitEnd::escape ? Step::next : after_wait(end, {});
}

Step run_severity(std::string_view args)
{
    const std::string_view choice = skip_blanks(args);
    if (same_text(choice, "abort"))
        login_script.script_severity = ScriptSeverity::abort;
    else if (same_text(choice, "continue"))
        login_script.script_severity = ScriptSeverity::keep_going;
    return Step::next;
}

// Goes on after the line ':' LABEL, looked up from the start of the file.
Step jump(std::string_view args)
{
    login_script.script_error = false;
    std::string_view label = skip_blanks(args);
    if (!label.empty() && label[0] == ':')
        label.remove_prefix(1);
    const std::string wanted(label);
    std::FILE* file = login_script.file;
    const long position = std::ftell(file);
    const int counter = login_script.line_counter;
    std::rewind(file);
    login_script.line_counter = 0;
    std::string line;
    while (read_line(file, line)) {
        ++login_script.line_counter;
        if (!line.empty() && line[0] == ':' && same_text(std::string_view(line).substr(1), wanted))
            return Step::next;
    }
    // Back to the jump, which is also the line the failure names.
    std::fseek(file, position, SEEK_SET);
    login_script.line_counter = counter;
    if (login_script.script_severity == ScriptSeverity::abort)
        return stop(ScriptEnd::failure, "Label '" + wanted + "' Not Found");
    return Step::next;
}

Step run_goto(std::string_view args)
{
    return jump(args);
}

Step run_if_err_goto(std::string_view args)
{
    return login_script.script_error ? jump(args) : Step::next;
}

struct Statement {
    const char* word;
    bool any_case;
    Step (*run)(std::string_view args);  // given the line after the word
};

const Statement kStatements[] = {
    {"cr", true, run_cr},
    {"break", true, run_break},
    {"sync", true, run_sync},
    {"type", true, run_type},
    {"wait", true, run_wait},
    {"loop", false, run_loop},
    {"sleepuntil", true, run_sleep_until},
    {"severity", true, run_severity},
    {"goto", true, run_goto},
    {"if_err_goto", true, run_if_err_goto},
};

// Blank lines, labels, comments and lines that are no statement are skipped.
Step run_line(std::string_view line)
{
    if (line.starts_with("/*"))
        return Step::next;
    const std::size_t start = line.find_first_not_of(' ');
    if (start == kNone || line[start] == ':')
        return Step::next;
    std::size_t end = line.find(' ', start);
    if (end == kNone)
        end = line.size();
    const std::string_view word = line.substr(start, end - start);
    if (word.size() > kLongestWord)
        return Step::next;
    for (const Statement& s : kStatements)
        if (s.any_case ? same_text(word, s.word) : word == s.word)
            return s.run(line.substr(end));
    return Step::next;
}

void run_lines(Hwnd window)
{
    std::string line;
    while (read_line(login_script.file, line)) {
        if (com.open_port == 0) {
            stop(ScriptEnd::failure);  // the COM layer has said why
            return;
        }
        // Between lines only Escape among the keys counts; the window's
        // other messages are handled.
        const ScriptPass pass = script_message(window, KeysTo::nowhere);
        if (pass == ScriptPass::escape) {
            stop(ScriptEnd::escape, "Script Aborted!");
            return;
        }
        if (pass == ScriptPass::quit) {
            stop(ScriptEnd::escape);
            return;
        }
        ++login_script.line_counter;
        if (run_line(line) == Step::stop)
            return;
    }
}

}  // namespace

void run_login_script(Hwnd window)
{
    run_script_file(window, settings.login);
}

void run_script_file(Hwnd window, const char* path)
{
    login_script = {};
    script_input = {};
    login_script.window = window;
    if (path[0] == '\0') {
        stop(ScriptEnd::no_login, "No Login File Specified!");
        return;
    }
    login_script.file = std::fopen(path, "re");
    if (!login_script.file) {
        stop(ScriptEnd::open_failed, "Unable to Open " + std::string(path) + "!");
        return;
    }
    if (com.open_port == 0) {
        stop(ScriptEnd::failure, "No Comm Port!");
    } else {
        const LineReader reader;
        run_lines(window);
    }
    std::fclose(login_script.file);
    login_script.file = nullptr;
}

}  // namespace zem
