// The terminal window: the client window of class "ROVIZ" that shows the
// cell screen, polls the line, routes keys and guards closing.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

constexpr const char* kTerminalClass = "ROVIZ";
constexpr int kPollTimer = 1;
constexpr std::uint32_t kPollMs = 50;
// The status line's own tick: the clock and the modem lamps move whatever
// loop runs, a dial's, a script's or a transfer's included.
constexpr int kStatusTimer = 2;
constexpr std::uint32_t kStatusMs = 1000;
constexpr int kRxBufferSize = 1024;
// How long one poll may feed the screen before the window's own messages
// and painting have their turn.
constexpr std::uint32_t kPollBudgetMs = 20;

struct TerminalWindowState {
    Hwnd frame = kNoWindow;
    Hwnd client = kNoWindow;
    std::uint8_t rx_buffer[kRxBufferSize]{};
    // A host's ZMODEM request seen; the receive starts at the next poll at
    // the top.
    bool autostart_pending = false;
};

extern TerminalWindowState terminal_window;

MResult VTWNDPROC(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
