// The Setup menu's dialogs: Terminal (310), Comm (320) and Dialer (350).
#pragma once

#include <cstdint>
#include <string>

#include "comm/com_port.h"
#include "shell/ws.h"

namespace zem {

constexpr int kTerminalSetupDialog = 310;
constexpr int kCommSetupDialog = 320;
constexpr int kDialerSetupDialog = 350;
constexpr int kResetButton = 8;

// The choices of the Terminal dialog's radio groups, applied on Ok.
struct TerminalSetupState {
    int pending[8]{};
};

// The Comm dialog changes the line settings at each click and keeps what
// they were, to put back on Cancel or a failed open.
struct CommSetupState {
    bool saved = false;
    std::uint32_t baud = 0;
    std::int16_t bits = 0, parity = 0, stop = 0, flow = 0;
    std::uint32_t other_baud = 0;  // the speed "Other" stands for; 0: none
    // What each port leads to, as edited: taken on Ok.
    std::string specs[kComPorts];
};

struct DialerSetupState {
    int dialmethod = 0;
    int hangup = 0;
};

extern TerminalSetupState terminal_setup;
extern CommSetupState comm_setup;
extern DialerSetupState dialer_setup;

MResult CHGTERM(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);
MResult CHGCOMM(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);
MResult CHGDIAL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2);

}  // namespace zem
