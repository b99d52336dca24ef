// Login scripts run from the Login command on the mem: line with the
// simulated clock, against a host that acts at given times.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "dialer/login_script.h"
#include "shell/key_map.h"
#include "shell/menu_commands.h"
#include "shell/terminal_window.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"

namespace zem::test {

struct TimedStep {
    std::uint32_t at_ms = 0;  // after the script starts
    std::function<void()> act;
    bool done = false;
};

// What the host does, and when; its timer runs the steps that are due.
struct TimedHost {
    std::vector<TimedStep> steps;
    std::function<void()> every_tick;  // a host that answers what it is sent
    std::uint32_t start = 0;
};

extern TimedHost timed_host;

constexpr int kHostTimer = 7;
constexpr std::uint32_t kHostTickMs = 100;

MResult HOSTPROC(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2);

class ScriptTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        timed_host = {};
        clock_state.simulated = true;
        clock_state.simulated_now = 1000;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        // The window's own ticks would make a long simulated wait a pass
        // per tick, and would come before the host's at each moment.
        ws_stop_timer(client_, kPollTimer);
        ws_stop_timer(client_, kStatusTimer);
        com_open(client_);
    }
    void TearDown() override
    {
        timed_host = {};
        TempDirTest::TearDown();
    }

    void at(std::uint32_t ms, std::function<void()> act) { timed_host.steps.push_back({ms, std::move(act)}); }
    void host_sends(std::uint32_t ms, const std::string& text)
    {
        at(ms, [text] { mem_line.to_terminal.insert(mem_line.to_terminal.end(), text.begin(), text.end()); });
    }
    void press(std::uint32_t ms, KeyName name, std::uint8_t ch = 0)
    {
        at(ms, [this, name, ch] { post_key(name, ch); });
    }
    void post_key(KeyName name, std::uint8_t ch = 0) { post_named_key(client_, name, ch); }

    // Writes the script and runs it from the Login command; returns the
    // simulated milliseconds it took.
    std::uint32_t run(const std::string& script)
    {
        make_file("login.scr", script);
        set_text(settings.login, "login.scr");
        timed_host.start = clock_ms();
        if (!timed_host.steps.empty() || timed_host.every_tick) {
            const Hwnd host = create_test_window(HOSTPROC);
            ws_start_timer(host, kHostTimer, kHostTickMs);
        }
        ws_send_msg(client_, WM_COMMAND, MParam(IDM_LOGIN), CMDSRC_MENU);
        return clock_ms() - timed_host.start;
    }

    static std::string sent() { return mem_line.from_terminal; }
    static std::vector<std::string> boxes()
    {
        std::vector<std::string> texts;
        for (const ShownBox& b : headless_ws.boxes)
            texts.push_back(b.text);
        return texts;
    }

    Hwnd client_ = kNoWindow;
};

}  // namespace zem::test
