// The dialer against the modem model on a mem: line, on the simulated clock.
// The clock starts just before its 32-bit wrap, so every wait of a case
// crosses it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "dialer/autodial.h"
#include "dialer/dialer_flags.h"
#include "shell/ws_headless.h"
#include "support/mem_modem.h"
#include "support/zem_test.h"

namespace zem::test {

constexpr std::uint32_t kStartMs = 0xFFFFF000u;

// What a case does to the dialog at a moment of the dial: the user's hands.
struct TimedAction {
    std::uint32_t after_ms = 0;
    std::function<void(Hwnd dialog)> act;
};

struct DialerCase {
    std::vector<TimedAction> actions;
    std::vector<std::pair<std::uint32_t, std::string>> statuses;  // ms since the start, text
};

extern DialerCase dialer_case;

// The test window's procedure: each timer is one action, run on the dialog open.
MResult action_window(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);

std::uint32_t elapsed_ms();

class DialerTest : public ZemTest {
protected:
    void SetUp() override;
    void TearDown() override;

    MemModem& attach(const ModemScript& script);
    MemModem& attach(const std::string& dials);
    // Opens the port on the test window, as start-up does.
    void open_port();
    // Runs the action that many milliseconds after the actions start.
    void at(std::uint32_t after_ms, std::function<void(Hwnd dialog)> act);
    void start_actions();
    // The user of the dialer dialog types the number (when given) and presses Go.
    void answer_dialer(const std::optional<std::string>& number = std::nullopt);
    // Opens the dialer dialog, answered so, with the actions started; returns
    // the dialog's result.
    int dial(const std::optional<std::string>& number = std::nullopt);
    std::vector<std::string> status_texts() const;
    std::vector<std::string> box_texts() const;
    // The command lines the modem received, in order.
    std::vector<std::string> commands() const;

    Hwnd window_ = kNoWindow;
    std::optional<MemModem> modem_;
};

}  // namespace zem::test
