// The headless window-system backend: windows, dialogs and their controls in
// memory, for the tests and the command-line tools.
#include "shell/ws_headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/ws_backend.h"

namespace zem {

// One shared object plays the desktop: the backend calls write titles, controls, boxes and beeps
// into it, and its responders, with headless_click, headless_type and headless_select, play the
// user. Clicks and selections go back to the program as posted messages, while a message box's
// answer is fetched with message_box_answer. A dialog or box is answered as soon as it is shown,
// unless respond_after sets a delay; then an entry in pending waits until modal_pass finds enough
// passes and time gone by. wait looks at the same entries, so that a loop wakes for the coming
// answer.
HeadlessWs headless_ws;

namespace {

// Either handle of the pair finds the record: titles and status texts come with the frame, fills
// and invalidations with the client.
HeadlessFrame* find_frame(Hwnd window)
{
    for (HeadlessFrame& f : headless_ws.frames)
        if (f.frame == window || f.client == window)
            return &f;
    return nullptr;
}

// The radio buttons of one group: from the group's first to the next start.
void clear_radio_group(HeadlessDialog& d, int id)
{
    auto it = std::find_if(d.controls.begin(), d.controls.end(), [id](const HeadlessControl& c) { return c.id == id; });
    if (it == d.controls.end())
        return;
    auto first = it;
    // Walks back to the group's first button, stopping at a group start or after a control of
    // another kind. With radio buttons A (start), B, C (start), D, a call for D stops at C and
    // clears C and D; a call for B clears A and B, and the loop below breaks at C.
    while (first != d.controls.begin() && !first->group_start && std::prev(first)->kind == ControlKind::radio_button)
        --first;
    for (auto c = first; c != d.controls.end() && c->kind == ControlKind::radio_button; ++c) {
        if (c != first && c->group_start)
            break;
        c->checked = false;
    }
}

bool delayed()
{
    return headless_ws.respond_after.passes > 0 || headless_ws.respond_after.ms > 0;
}

void wait_for_response(int box, Hwnd dialog)
{
    // The due time is fixed here, when the box or dialog appears, and the pass count starts at 0.
    // Box 0 marks an entry that belongs to a dialog.
    headless_ws.pending.push_back({box, dialog, 0, clock_ms() + headless_ws.respond_after.ms});
}

PendingResponse* find_pending(int box)
{
    // Dialog entries all carry box 0, so 0 must never match.
    for (PendingResponse& p : headless_ws.pending)
        if (box != 0 && p.box == box)
            return &p;
    return nullptr;
}

int box_response(const ShownBox& box)
{
    if (headless_ws.box_responder)
        return headless_ws.box_responder(box);
    // Without a responder the user declines: a style of MB_YESNO | MB_WARNING is 0x24, its button
    // bits are 4, and the answer is No. Other button sets get OK.
    return (box.style & kMbButtonMask) == MB_YESNO ? MBID_NO : MBID_OK;
}

void dialog_response(Hwnd dialog)
{
    HeadlessDialog* d = headless_dialog(dialog);
    if (!d)
        return;
    if (headless_ws.dialog_responder)
        headless_ws.dialog_responder(*d);
    else
        ws_post_msg(dialog, WM_COMMAND, DID_CANCEL, CMDSRC_PUSHBUTTON);
}

// The innermost box or dialog still waiting for its user.
PendingResponse* innermost_pending()
{
    // The latest entry is the innermost, since a box opened over a dialog is pushed after it.
    // Answered entries stay in the list until their box is closed or their dialog destroyed, so
    // they are skipped.
    for (auto it = headless_ws.pending.rbegin(); it != headless_ws.pending.rend(); ++it)
        if (!it->answered)
            return &*it;
    return nullptr;
}

}  // namespace

HeadlessDialog* headless_dialog(Hwnd dialog)
{
    for (HeadlessDialog& d : headless_ws.dialogs)
        if (d.window == dialog)
            return &d;
    return nullptr;
}

HeadlessControl* headless_control(Hwnd dialog, int id)
{
    HeadlessDialog* d = headless_dialog(dialog);
    if (!d)
        return nullptr;
    for (HeadlessControl& c : d->controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Changes the control first and posts afterwards, so a handler that queries the button sees the
// new state. A disabled or unknown control ignores the click.
void headless_click(Hwnd dialog, int id)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c || !c->enabled)
        return;
    switch (c->kind) {
    case ControlKind::push_button:
    case ControlKind::default_button:
        ws_post_msg(dialog, WM_COMMAND, MParam(id), CMDSRC_PUSHBUTTON);
        break;
    case ControlKind::check_box:
        c->checked = !c->checked;
        ws_post_msg(dialog, WM_CONTROL, make_param(std::uint16_t(id), BN_CLICKED));
        break;
    case ControlKind::radio_button:
        // Clears the whole group, this button included, so the check mark must be set after it.
        clear_radio_group(*headless_dialog(dialog), id);
        headless_control(dialog, id)->checked = true;
        ws_post_msg(dialog, WM_CONTROL, make_param(std::uint16_t(id), BN_CLICKED));
        break;
    default:
        break;
    }
}

// Replaces the whole text, cut to the control's limit in bytes. The text_observer is not told: it
// hears of changes made through set_item_text.
void headless_type(Hwnd dialog, int id, std::string_view text)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c || !c->enabled)
        return;
    c->text = std::string(text.substr(0, std::size_t(std::max(c->limit, 0))));
}

void headless_select(Hwnd dialog, int id, int index, bool enter)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c || index < 0 || index >= int(c->items.size()))
        return;
    // Set before the messages are posted, so their handler reads the new index. With enter,
    // LN_SELECT is queued ahead of LN_ENTER.
    c->selection = index;
    ws_post_msg(dialog, WM_CONTROL, make_param(std::uint16_t(id), LN_SELECT));
    if (enter)
        ws_post_msg(dialog, WM_CONTROL, make_param(std::uint16_t(id), LN_ENTER));
}

namespace ws_backend {

void initialize() {}

void terminate()
{
    // The open windows go, but the records of boxes, fills, beeps and opened dialogs remain
    // readable afterwards.
    headless_ws.frames.clear();
    headless_ws.dialogs.clear();
}

bool wait(int fd, WaitFor what, const std::uint32_t* deadline)
{
    // A user who answers at a given time is an event to wake for; one who
    // answers after some passes of the loop lets a pass with nothing to
    // wait for end at once.
    std::uint32_t now = clock_ms();
    if (const PendingResponse* p = innermost_pending()) {
        // The signed difference orders times across the wrap of the 32-bit clock: due 0xFFFFFFF0
        // against deadline 5 gives -21, so due comes first and replaces the deadline. A caller's
        // earlier deadline is kept.
        if (headless_ws.respond_after.ms > 0 && (!deadline || std::int32_t(p->due - *deadline) < 0))
            deadline = &p->due;
        else if (!deadline)
            deadline = &now;
    }
    if (deadline)
        return wait_until(fd, what, *deadline);
    if (fd < 0) {
        // Nothing here can ever post a message: the program would hang.
        std::fputs("zem: headless wait with no timer, no line and no deadline\n", stderr);
        std::abort();
    }
    return descriptor_ready(fd, what, -1);
}

void create_frame(Hwnd frame, Hwnd client, int resource_id)
{
    HeadlessFrame f;
    f.frame = frame;
    f.client = client;
    f.resource_id = resource_id;
    headless_ws.frames.push_back(f);
    // Runs last and on the stored record, so what the responder changes there is kept.
    if (headless_ws.frame_responder)
        headless_ws.frame_responder(headless_ws.frames.back());
}

void destroy_frame(Hwnd frame)
{
    std::erase_if(headless_ws.frames, [frame](const HeadlessFrame& f) { return f.frame == frame; });
}

void set_title(Hwnd frame, const std::string& text)
{
    if (HeadlessFrame* f = find_frame(frame))
        f->title = text;
}

void set_status_text(Hwnd frame, const std::string& text)
{
    if (HeadlessFrame* f = find_frame(frame))
        f->status_text = text;
}

void set_menu_check(Hwnd, int, bool) {}

void set_menu_enabled(Hwnd, int, bool) {}

void fill_client(Hwnd client, int colour_index)
{
    // The list keeps each fill in order, even for a window with no frame; the frame remembers just
    // its latest colour.
    headless_ws.fills.emplace_back(client, colour_index);
    if (HeadlessFrame* f = find_frame(client))
        f->fill_colour = colour_index;
}

void invalidate(Hwnd client)
{
    if (HeadlessFrame* f = find_frame(client))
        ++f->invalidations;
}

void create_dialog(Hwnd dialog, Hwnd owner, const DialogTemplate& t)
{
    HeadlessDialog d;
    d.window = dialog;
    d.owner = owner;
    d.template_id = t.id;
    d.title = t.title;
    for (const ControlTemplate& c : t.controls) {
        HeadlessControl control;
        control.kind = c.kind;
        control.id = c.id;
        // An entry field starts empty whatever its template says; other controls take the
        // template's text.
        control.text = c.kind == ControlKind::entry ? "" : c.text;
        control.group_start = c.group_start;
        d.controls.push_back(std::move(control));
    }
    headless_ws.dialogs.push_back(std::move(d));
    // This list of template ids outlives the dialogs, which destroy_dialog removes.
    headless_ws.dialogs_opened.push_back(t.id);
}

// Without a delay the answer is given here, before the modal loop starts, and whatever it posts
// waits in the queue for that loop. The controls are already filled by then.
void show_dialog(Hwnd dialog)
{
    if (delayed())
        wait_for_response(0, dialog);
    else
        dialog_response(dialog);
}

void destroy_dialog(Hwnd dialog)
{
    std::erase_if(headless_ws.dialogs, [dialog](const HeadlessDialog& d) { return d.window == dialog; });
    // A dialog can be dismissed before its delayed answer is due; a leftover entry would then
    // count as the innermost and hold back the ones outside it. The box test spares message box
    // entries.
    std::erase_if(headless_ws.pending, [dialog](const PendingResponse& p) { return p.box == 0 && p.dialog == dialog; });
}

void modal_pass()
{
    PendingResponse* p = innermost_pending();
    // Both conditions must hold. With respond_after.passes at 3, the first two calls return and
    // the third answers if the due time has come; with 0 only the time matters. Just the innermost
    // entry counts passes, so a dialog under an open box stands still.
    if (!p || ++p->passes < headless_ws.respond_after.passes || !deadline_passed(clock_ms(), p->due))
        return;
    // Marked before the responder runs, so a modal loop started from inside it does not answer the
    // same entry again.
    p->answered = true;
    // Box handles start at 1, their records at index 0.
    if (p->box != 0)
        p->answer = box_response(headless_ws.boxes[std::size_t(p->box - 1)]);
    else
        dialog_response(p->dialog);
}

void set_item_text(Hwnd dialog, int id, const std::string& text)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c)
        return;
    const std::string shown = c->kind == ControlKind::entry ? text.substr(0, std::size_t(std::max(c->limit, 0))) : text;
    // Compared after the cut: with a limit of 3, setting "abcd" over "abc" changes nothing and the
    // observer is not called.
    if (shown == c->text)
        return;
    c->text = shown;
    if (headless_ws.text_observer)
        headless_ws.text_observer(*headless_dialog(dialog), id, shown);
}

std::string item_text(Hwnd dialog, int id)
{
    HeadlessControl* c = headless_control(dialog, id);
    return c ? c->text : std::string();
}

void check_button(Hwnd dialog, int id, bool checked)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c)
        return;
    // Only checking a radio button clears its group; unchecking one leaves its neighbours alone.
    if (checked && c->kind == ControlKind::radio_button)
        clear_radio_group(*headless_dialog(dialog), id);
    headless_control(dialog, id)->checked = checked;
}

bool button_checked(Hwnd dialog, int id)
{
    HeadlessControl* c = headless_control(dialog, id);
    return c && c->checked;
}

void enable_item(Hwnd dialog, int id, bool enabled)
{
    if (HeadlessControl* c = headless_control(dialog, id))
        c->enabled = enabled;
}

void set_focus(Hwnd dialog, int id)
{
    if (HeadlessDialog* d = headless_dialog(dialog))
        d->focus = id;
}

void set_text_limit(Hwnd dialog, int id, int limit)
{
    if (HeadlessControl* c = headless_control(dialog, id))
        c->limit = limit;
}

void lb_delete_all(Hwnd dialog, int id)
{
    if (HeadlessControl* c = headless_control(dialog, id)) {
        c->items.clear();
        c->selection = LIT_NONE;
    }
}

void lb_insert(Hwnd dialog, int id, int index, const std::string& text)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c)
        return;
    index = std::clamp(index, 0, int(c->items.size()));
    c->items.insert(c->items.begin() + index, text);
    // Keeps the same item selected: with item 2 selected, an insertion at 1 or 2 moves the
    // selection to 3. No selection is -1, below any clamped index, and stays so.
    if (c->selection >= index)
        ++c->selection;
}

int lb_count(Hwnd dialog, int id)
{
    HeadlessControl* c = headless_control(dialog, id);
    return c ? int(c->items.size()) : 0;
}

int lb_selection(Hwnd dialog, int id)
{
    HeadlessControl* c = headless_control(dialog, id);
    return c ? c->selection : LIT_NONE;
}

void lb_select(Hwnd dialog, int id, int index)
{
    HeadlessControl* c = headless_control(dialog, id);
    // LIT_NONE is accepted and clears the selection; an index past the end changes nothing.
    if (c && index >= LIT_NONE && index < int(c->items.size()))
        c->selection = index;
}

std::string lb_item_text(Hwnd dialog, int id, int index)
{
    HeadlessControl* c = headless_control(dialog, id);
    return c ? c->items[std::size_t(index)] : std::string();
}

void lb_delete_item(Hwnd dialog, int id, int index)
{
    HeadlessControl* c = headless_control(dialog, id);
    if (!c)
        return;
    c->items.erase(c->items.begin() + index);
    // The selection follows its item: with 3 selected, deleting 1 leaves 2, and deleting 3 itself
    // leaves none.
    if (c->selection == index)
        c->selection = LIT_NONE;
    else if (c->selection > index)
        --c->selection;
}

int open_message_box(Hwnd owner, const std::string& text, const std::string& title, unsigned style)
{
    headless_ws.boxes.push_back({owner, title, text, style});
    // The handle is the record's position counted from 1. Records stay in boxes after closing, so
    // earlier handles keep their meaning.
    const int box = int(headless_ws.boxes.size());
    // Queued even when the answer is immediate, because message_box_answer looks for it in
    // pending.
    wait_for_response(box, kNoWindow);
    if (!delayed()) {
        PendingResponse& p = headless_ws.pending.back();
        p.answered = true;
        p.answer = box_response(headless_ws.boxes.back());
    }
    return box;
}

bool message_box_answer(int box, int& result)
{
    const PendingResponse* p = find_pending(box);
    // Until the box is answered, result is left untouched and the caller's loop goes on asking.
    if (!p || !p->answered)
        return false;
    result = p->answer;
    return true;
}

void close_message_box(int box)
{
    std::erase_if(headless_ws.pending, [box](const PendingResponse& p) { return p.box == box; });
}

bool open_clipboard()
{
    return !headless_ws.clipboard_open_fails;
}

bool empty_clipboard()
{
    if (headless_ws.clipboard_empty_fails)
        return false;
    // Leaves no text at all, which clipboard_text reports as false; a stored empty string would
    // count as text.
    headless_ws.clipboard.reset();
    return true;
}

void set_clipboard_text(const std::string& text)
{
    headless_ws.clipboard = text;
}

bool clipboard_text(std::string& text)
{
    if (!headless_ws.clipboard)
        return false;
    text = *headless_ws.clipboard;
    return true;
}

void set_primary_text(const std::string& text)
{
    headless_ws.primary = text;
}

bool primary_text(std::string& text)
{
    if (!headless_ws.primary)
        return false;
    text = *headless_ws.primary;
    return true;
}

void alarm(Alarm kind)
{
    headless_ws.beeps.push_back(kind);
}

bool key_down(std::uint16_t vk)
{
    // Only these two keys can be held here; any other key reads as up.
    return (vk == VK_SHIFT && headless_ws.shift_down) || (vk == VK_CTRL && headless_ws.ctrl_down);
}

}  // namespace ws_backend

}  // namespace zem
