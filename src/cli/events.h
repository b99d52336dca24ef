// What the tools that run dialogs report on standard error, one event a line
// in order: "box TITLE: TEXT" for each message box and "status TEXT" for each
// change of the dialer's status line, each after "+MS " (milliseconds since
// the tool started) when times are asked for.
#pragma once

#include <cstdint>
#include <string>

#include "shell/ws_headless.h"

namespace zem {

struct CliEvents {
    bool times = false;
    std::uint32_t start = 0;        // clock_ms when the tool started
    int question_answer = MBID_NO;  // what a Yes/No box is answered
};

extern CliEvents cli_events;

void print_event(const std::string& text);

// Prints a message box and answers it: OK, or the question answer.
int answer_box(const ShownBox& box);

// Prints each change of the dialer dialog's status line.
void watch_dialer_status();

}  // namespace zem
