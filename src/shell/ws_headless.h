// Test interface of the headless window-system backend: everything the
// program showed, and responders that act as the user would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resources.h"
#include "shell/ws.h"

namespace zem {

struct ShownBox {
    Hwnd owner = kNoWindow;
    std::string title;
    std::string text;
    unsigned style = 0;
};

struct HeadlessControl {
    ControlKind kind = ControlKind::text;
    int id = kNoId;
    std::string text;
    bool checked = false;
    bool enabled = true;
    int limit = kDefaultTextLimit;
    std::vector<std::string> items;
    int selection = LIT_NONE;
    bool group_start = false;
};

struct HeadlessDialog {
    Hwnd window = kNoWindow;
    Hwnd owner = kNoWindow;
    int template_id = 0;
    std::string title;
    std::vector<HeadlessControl> controls;
    int focus = kNoId;
};

struct HeadlessFrame {
    Hwnd frame = kNoWindow;
    Hwnd client = kNoWindow;
    int resource_id = 0;
    std::string title;
    std::string status_text;  // empty: no status line shown
    int fill_colour = CLR_BLACK;
    int invalidations = 0;
};

// When the responders act: as the box or dialog opens (the default), or once
// its loop has made `passes` passes and `ms` milliseconds have gone by on the
// clock, so that a test sees what runs while a box or dialog is up.
struct ResponderDelay {
    int passes = 0;
    std::uint32_t ms = 0;
};

// A box or dialog whose responder has not acted yet; innermost last.
struct PendingResponse {
    int box = 0;              // the box's handle, or 0 for a dialog
    Hwnd dialog = kNoWindow;
    int passes = 0;
    std::uint32_t due = 0;
    bool answered = false;
    int answer = MBID_OK;
};

struct HeadlessWs {
    std::vector<ShownBox> boxes;
    std::vector<Alarm> beeps;
    std::vector<std::pair<Hwnd, int>> fills;
    std::vector<HeadlessFrame> frames;
    std::vector<HeadlessDialog> dialogs;  // open now, innermost last
    std::vector<int> dialogs_opened;      // template ids, in order
    std::optional<std::string> clipboard;
    std::optional<std::string> primary;
    bool clipboard_open_fails = false;
    bool clipboard_empty_fails = false;
    bool shift_down = false;
    bool ctrl_down = false;
    // Answers a message box; without one, OK boxes answer OK and Yes/No boxes No.
    std::function<int(const ShownBox&)> box_responder;
    ResponderDelay respond_after;
    std::vector<PendingResponse> pending;
    // Called once a frame window has been created and shown.
    std::function<void(HeadlessFrame&)> frame_responder;
    // Called once a dialog has been initialised, as the user sees it; it may
    // set fields, click buttons or post keys. Without one, dialogs are cancelled.
    std::function<void(HeadlessDialog&)> dialog_responder;
    // Told of each change of a dialog item's text as the program makes it,
    // such as a status line the user watches.
    std::function<void(const HeadlessDialog&, int id, const std::string& text)> text_observer;
};

extern HeadlessWs headless_ws;

HeadlessDialog* headless_dialog(Hwnd dialog);
HeadlessControl* headless_control(Hwnd dialog, int id);
// As the user clicks a control: a push button posts its command; a check box
// toggles, a radio button checks itself and clears its group; both then post
// WM_CONTROL with BN_CLICKED.
void headless_click(Hwnd dialog, int id);
// As the user types into an entry field: the text replaces what was there,
// cut at the field's limit.
void headless_type(Hwnd dialog, int id, std::string_view text);
// As the user selects a list item (LN_SELECT), or double-clicks it (LN_ENTER).
void headless_select(Hwnd dialog, int id, int index, bool enter = false);

}  // namespace zem
