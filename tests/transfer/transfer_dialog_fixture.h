// The transfer dialogs as the user meets them from the Transfer menu: a
// terminal window on a mem: line, the menu chosen, the dialogs answered as
// they show, a look at the dialog while the protocol runs, and every text
// the program put in a field.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"
#include "transfer/file_selector.h"
#include "transfer/transfer_dialogs.h"

namespace zem::test {

constexpr int kTitle = 2101, kFileName = 2103, kBytes = 2105, kPercent = 2107, kMessage = 2109, kText = 2111,
              kBinary = 2112, kNote = 2113, kFinish = 2115;

using Names = std::vector<std::string>;

// What the user saw of the dialog while the protocol ran.
struct Seen {
    bool looked = false;
    bool start_enabled = true;
    bool modes_enabled = true;
    bool finish_enabled = true;
    int focus = 0;
    bool busy = false;
};
inline Seen seen;

// A window of the test's own that looks at the open dialog when a message
// for it comes; posted behind Start, it runs inside the transfer.
inline MResult look_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_COMMAND)
        return ws_def_window_proc(window, msg, mp1, mp2);
    const Hwnd d = ws_active_window();
    auto enabled = [d](int id) { return !headless_control(d, id) || headless_control(d, id)->enabled; };
    seen = {true, enabled(DID_OK), enabled(kText) && enabled(kBinary), enabled(kFinish), headless_dialog(d)->focus,
            transfer_dialogs.xmit_busy || transfer_dialogs.recv_busy};
    return 0;
}

class TransferDialogTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        here_ = std::filesystem::current_path().string();
        unsetenv("DOWNLOAD_DIR");
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        client_ = create_terminal_window();
        ASSERT_EQ(com_open(client_), 1);
        ws_register_class("LOOK", look_proc);
        ws_create_std_window("LOOK", kMainResource, &look_);
        seen = {};
        headless_ws.text_observer = [this](const HeadlessDialog&, int id, const std::string& text) {
            if (!text.empty())
                shown_[id].push_back(text);
        };
    }
    void TearDown() override
    {
        unsetenv("DOWNLOAD_DIR");
        TempDirTest::TearDown();
    }

    // Chooses the menu item; `user` acts on each dialog as it shows (the
    // file selector of a send picks every file here and presses Ok).
    void choose(int item, const std::function<void(HeadlessDialog&)>& user)
    {
        headless_ws.dialog_responder = [&user](HeadlessDialog& d) {
            if (d.template_id != kFileSelectorDialog) {
                user(d);
                return;
            }
            for (int n = int(headless_control(d.window, 2005)->items.size()); n > 0; --n) {
                headless_select(d.window, 2005, 0);
                settle();
                headless_click(d.window, 2006);
                settle();
            }
            headless_click(d.window, DID_OK);
        };
        ws_send_msg(client_, WM_COMMAND, MParam(item), CMDSRC_MENU);
    }
    // Presses Start, has a look at the dialog once the protocol runs, then
    // does `then` (an abort, say).
    void start_and_look(Hwnd dialog, const std::function<void()>& then = nullptr)
    {
        headless_click(dialog, DID_OK);
        ws_post_msg(look_, WM_COMMAND, 1);
        if (then)
            then();
    }
    static void settle()
    {
        while (pump_messages()) {
        }
    }
    static Names checked(const HeadlessDialog& d)
    {
        Names out;
        for (const HeadlessControl& c : d.controls)
            if (c.checked)
                out.push_back(std::to_string(c.id));
        return out;
    }
    static std::string text(const HeadlessDialog& d, int id) { return headless_control(d.window, id)->text; }
    Names boxes() const
    {
        Names out;
        for (const ShownBox& b : headless_ws.boxes)
            out.push_back(b.title + ": " + b.text);
        return out;
    }

    std::string here_;
    Hwnd client_ = kNoWindow;
    Hwnd look_ = kNoWindow;
    std::map<int, Names> shown_;  // every text the program put in a field
};

inline KeyEvent key_down(std::uint16_t flags, std::uint16_t ch, std::uint16_t vk)
{
    return {flags, 1, 0, ch, vk};
}

inline void post_key(Hwnd dialog, const KeyEvent& key)
{
    ws_post_msg(dialog, WM_CHAR, key_mp1(key), key_mp2(key));
}

// The ways the user stops a running transfer.
struct StopWay {
    const char* what;
    void (*act)(Hwnd dialog);
};

inline const StopWay kStopWays[] = {
    {"Cancel", [](Hwnd d) { headless_click(d, DID_CANCEL); }},
    {"Escape", [](Hwnd d) { post_key(d, key_down(KC_VIRTUALKEY, 0, VK_ESC)); }},
    {"space", [](Hwnd d) { post_key(d, key_down(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE)); }},
    {"click", [](Hwnd d) { ws_post_msg(d, WM_BUTTON1DOWN, make_param(10, 10)); }},
};

}  // namespace zem::test
