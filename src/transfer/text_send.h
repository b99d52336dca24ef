// Send Text File: a file's lines typed to the host as the keyboard types
// them, each ended with the session's Enter, with a pause after each
// character and each line, and, when asked, each line's echo awaited before
// the next goes. What the host answers shows on the screen meanwhile.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shell/ws.h"

namespace zem {

// The fields of the Send Text File dialog besides the progress fields.
constexpr int kFieldLine = 2117;
constexpr int kCharDelayField = 2121;
constexpr int kLineDelayField = 2123;
constexpr int kWaitEchoBox = 2125;

// How long the host has to echo a line.
constexpr std::uint32_t kEchoWaitMs = 10000;

struct TextSendOptions {
    std::uint32_t char_delay_ms = 0;
    std::uint32_t line_delay_ms = 0;
    bool wait_echo = false;
};

struct TextSendState {
    Hwnd window = kNoWindow;  // the terminal window, where the host's answers show
};

extern TextSendState text_send;

// Opens the Send Text File dialog; the host's answers show in the window.
int open_text_send_dialog(Hwnd window);

// Types the file (open for binary reading, of the given size) to the host.
// 1 when every line has gone, 0 on failure (a read error, an echo that did
// not come, the line gone), -1 after transfer_abort.
int send_text_file(Hwnd dialog, std::FILE* file, std::int64_t size, const TextSendOptions& options);

}  // namespace zem
