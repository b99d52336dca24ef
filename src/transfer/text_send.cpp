#include "transfer/text_send.h"

#include <string>
#include <string_view>

#include "comm/com_port.h"
#include "dialer/prompt_match.h"
#include "emulator/host_input.h"
#include "emulator/key_translation.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"

namespace zem {

TextSendState text_send;

namespace {

constexpr int kYieldMessages = 10;

// Shows what the host has sent so far, without waiting for more.
void show_host_output()
{
    std::uint8_t block[kMaxRead];
    int got;
    do {
        got = com_read(block, kMaxRead);
        if (got > 0)
            host_input(text_send.window, block, got);
    } while (got == kMaxRead);
}

// A pause that keeps the window alive (without one, a few of its messages
// are handled, so Cancel reaches a transfer that never waits); false once
// the user has stopped the transfer. A program that is closing stops it as
// Cancel does.
bool pause(std::uint32_t ms)
{
    if (ms > 0)
        ws_pause(ms, &transfer.transfer_abort, false);
    else
        pump_messages_up_to(kYieldMessages);
    if (ws_quit_pending())
        transfer.transfer_abort = true;
    return !transfer.transfer_abort;
}

// Waits for the host to echo the text, showing all it sends: 1 when it
// has, 0 when it has not in time or the line has gone, -1 when stopped.
int await_echo(std::string_view text)
{
    PromptMatch match = prompt_match(text);
    const std::uint32_t deadline = clock_ms() + kEchoWaitMs;
    std::uint8_t block[kMaxRead];
    for (;;) {
        const int got = com_read_wait(block, kMaxRead, deadline, transfer.transfer_abort, kYieldMessages);
        if (got == kComStopped)
            return -1;
        if (got <= 0)
            return 0;
        host_input(text_send.window, block, got);
        bool found = false;
        prompt_examine(match, std::string_view(reinterpret_cast<const char*>(block), std::size_t(got)), found);
        if (found)
            return 1;
    }
}

// The next line of the file without its end (LF or CR LF); false at the
// end of the file or at a read error. `taken` counts the bytes read, the
// end included.
bool read_line(std::FILE* file, std::string& line, std::int64_t& taken)
{
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
        ++taken;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line += char(c);
    }
    return !line.empty() && !std::ferror(file);
}

// The line's bytes as they are, then Enter, each followed by the pause
// between characters; false once stopped.
bool type_line(std::string_view line, std::uint32_t char_delay_ms)
{
    if (char_delay_ms == 0) {
        send_key_bytes(line);
    } else {
        for (std::size_t i = 0; i < line.size(); ++i) {
            send_key_bytes(line.substr(i, 1));
            if (!pause(char_delay_ms))
                return false;
        }
    }
    send_enter();
    return pause(char_delay_ms);
}

void report(Hwnd dialog, const char* text)
{
    ws_set_dlg_item_text(dialog, kFieldMessage, text);
}

}  // namespace

int open_text_send_dialog(Hwnd window)
{
    text_send.window = window;
    return open_transfer_dialog(window, kProtocolText, 0);
}

int send_text_file(Hwnd dialog, std::FILE* file, std::int64_t size, const TextSendOptions& options)
{
    std::string line;
    std::int64_t taken = 0;
    int number = 0;
    int last_percent = -1;
    while (read_line(file, line, taken)) {
        if (transfer.transfer_abort)
            return -1;
        ws_set_dlg_item_text(dialog, kFieldLine, std::to_string(++number).c_str());
        if (!type_line(line, options.char_delay_ms))
            return -1;
        if (com.open_port == 0)
            return 0;
        // A line with no text has nothing to echo.
        if (options.wait_echo && !line.empty()) {
            if (const int echoed = await_echo(line); echoed != 1) {
                if (echoed == 0 && com.open_port != 0)
                    report(dialog, ("No echo of line " + std::to_string(number)).c_str());
                return echoed;
            }
        }
        show_host_output();
        ws_set_dlg_item_text(dialog, kFieldBytes, std::to_string(taken).c_str());
        const int percent = transfer_percent(taken, size);
        if (percent != last_percent)
            ws_set_dlg_item_short(dialog, kFieldPercent, percent, false);
        last_percent = percent;
        if (!pause(options.line_delay_ms))
            return -1;
    }
    if (std::ferror(file)) {
        report(dialog, "Error on fread()");
        return 0;
    }
    return 1;
}

}  // namespace zem
