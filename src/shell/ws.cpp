// The part of the window-system services both backends share: the queue,
// the window records, the timers, the modal loops and the default procedures.
#include "shell/ws.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/stop_signals.h"
#include "shell/ws_backend.h"

namespace zem {

namespace {

enum class WindowKind { frame, client, dialog };

// Kept in creation order in one vector. The menu lists are used by frames; default_button,
// dismissed and result belong to dialogs, whose records last for one run of ws_dlg_box().
struct WindowRecord {
    Hwnd window = kNoWindow;
    WindowKind kind = WindowKind::client;
    WindowProc proc = nullptr;
    Hwnd frame = kNoWindow;  // a client's frame; frames and dialogs: themselves
    std::string text;
    std::vector<int> checked_items;
    // Holds the exceptions, so an item nobody has touched counts as enabled.
    std::vector<int> disabled_items;
    int default_button = DID_OK;
    bool dismissed = false;
    int result = 0;
};

// `due` is a clock_ms() value, a 32-bit count that may wrap, so two of them are compared through
// their signed difference and not with a plain less-than.
struct Timer {
    Hwnd window = kNoWindow;
    int id = 0;
    std::uint32_t period = 0;
    std::uint32_t due = 0;
};

// Names a timer by window and id rather than by pointer, because starting or stopping timers moves
// the entries of the vector.
struct TimerInput {
    Hwnd window = kNoWindow;
    int id = 0;
    int (*descriptor)() = nullptr;
    bool (*pending)() = nullptr;
};

struct LineIntakeHook {
    bool (*drain)() = nullptr;
    int (*descriptor)() = nullptr;
};

struct WsState {
    std::deque<QueuedMessage> queue;
    std::vector<WindowRecord> windows;
    std::vector<Timer> timers;
    TimerInput timer_input;
    LineIntakeHook intake;
    std::vector<std::pair<std::string, WindowProc>> classes;
    std::vector<Hwnd> open_dialogs;  // innermost last
    // Counts up and is not wound back when a window goes, so a stale handle finds no record
    // instead of someone else's.
    Hwnd last_window = kNoWindow;
    bool clipboard_open = false;
    // How deep message handling is nested: handlers under way, and modal
    // loops running (a box shown before the main loop starts is one too).
    int handling_depth = 0;
    int modal_loops = 0;
};

WsState ws_state;

// How long a wait on another descriptor may leave the line undrained.
constexpr std::uint32_t kIntakeSliceMs = 20;

// The pointer holds until the next new_window() or remove_window(), which may move the records.
// Code that sends a message in between must look the window up again.
WindowRecord* find_window(Hwnd window)
{
    for (WindowRecord& w : ws_state.windows)
        if (w.window == window)
            return &w;
    return nullptr;
}

// The guard of the dialog services: a frame, a client or a window already removed gives null, and
// the caller then does nothing or returns its empty value.
WindowRecord* find_dialog(Hwnd dialog)
{
    WindowRecord* w = find_window(dialog);
    return w && w->kind == WindowKind::dialog ? w : nullptr;
}

Hwnd new_window(WindowKind kind, WindowProc proc, Hwnd frame)
{
    Hwnd window = ++ws_state.last_window;
    WindowRecord record;
    record.window = window;
    record.kind = kind;
    record.proc = proc;
    // A window made without a frame is its own, so ws_frame_of() works for each kind.
    record.frame = frame == kNoWindow ? window : frame;
    ws_state.windows.push_back(std::move(record));
    return window;
}

// Forgets a window: its record, its timers and the messages still queued for it.
void remove_window(Hwnd window)
{
    std::erase_if(ws_state.windows, [window](const WindowRecord& w) { return w.window == window; });
    std::erase_if(ws_state.timers, [window](const Timer& t) { return t.window == window; });
    // The timer input is left as it is: input_timer() finds no timer for it any more and gives
    // null.
    std::erase_if(ws_state.queue, [window](const QueuedMessage& m) { return m.window == window; });
}

// The timer due first, or null when none runs. The signed difference keeps the order across a
// wrap: 0x00000010 less 0xFFFFFFF0 is 32, so the small value is rightly the later one. On a tie
// the timer started first is taken.
const Timer* next_timer()
{
    const Timer* next = nullptr;
    for (const Timer& t : ws_state.timers)
        if (!next || std::int32_t(t.due - next->due) < 0)
            next = &t;
    return next;
}

bool timer_due(Hwnd filter)
{
    const std::uint32_t now = clock_ms();
    for (const Timer& t : ws_state.timers)
        if ((filter == kNoWindow || t.window == filter) && deadline_passed(now, t.due))
            return true;
    return false;
}

// Looks at what is known already and reads no platform events; a caller that wants those counted
// must have waited in the backend first.
bool message_pending()
{
    return !ws_state.queue.empty() || timer_due(kNoWindow);
}

Timer* find_timer(Hwnd window, int id)
{
    for (Timer& t : ws_state.timers)
        if (t.window == window && t.id == id)
            return &t;
    return nullptr;
}

// Asked from a wait, outside any handler, so both counts are zero at the main loop.
// ws_nested_loop() is asked from inside a handler and allows for that one level.
bool at_outermost_loop()
{
    return ws_state.handling_depth == 0 && ws_state.modal_loops == 0;
}

// The timer whose input the outermost loop watches, when it runs there.
Timer* input_timer()
{
    const TimerInput& input = ws_state.timer_input;
    if (!input.descriptor || !at_outermost_loop())
        return nullptr;
    return find_timer(input.window, input.id);
}

// The line's bytes go to the intake before any wait blocks, so that what
// the host sends meanwhile never waits in the driver's small queue.
// True when the intake holds something for a reader: bytes, or a failure
// to report.
bool drain_intake()
{
    // With no hook installed there is nothing to drain and the answer is false.
    return ws_state.intake.drain && ws_state.intake.drain();
}

int intake_descriptor()
{
    return ws_state.intake.descriptor ? ws_state.intake.descriptor() : -1;
}

// Waits in the backend. A wait that watches no descriptor of its own
// watches the timer input at the outermost loop (input there makes its
// timer due now), else the line for the intake.
bool backend_wait(int fd, WaitFor what, const std::uint32_t* deadline)
{
    // The one path whose result reaches the caller: true here means that the caller's own
    // descriptor is ready. The paths below return false, as they watch on behalf of a timer or the
    // intake.
    if (fd >= 0)
        return ws_backend::wait(fd, what, deadline);
    if (Timer* t = input_timer()) {
        const TimerInput& input = ws_state.timer_input;
        // Bytes taken out of the descriptor earlier no longer make it readable, so blocking on it
        // could leave them lying until the next tick. The timer is made due instead and the wait
        // is skipped.
        if (input.pending && input.pending()) {
            t->due = clock_ms();
            return false;
        }
        // A negative descriptor means the timer has nothing to watch at present; the wait then
        // falls through to the intake's descriptor.
        if (const int watched = input.descriptor(); watched >= 0) {
            if (ws_backend::wait(watched, WaitFor::input, deadline))
                t->due = clock_ms();
            return false;
        }
    }
    ws_backend::wait(intake_descriptor(), WaitFor::input, deadline);
    return false;
}

// Blocks for a platform event or the next timer; the caller looks again.
void wait_for_message()
{
    drain_intake();
    const Timer* t = next_timer();
    if (t) {
        // A copy, so the deadline stays put even when backend_wait() moves the due time of this
        // same timer.
        std::uint32_t due = t->due;
        backend_wait(-1, WaitFor::input, &due);
    } else {
        backend_wait(-1, WaitFor::input, nullptr);
    }
}

// Handles the platform events already waiting, and a stop signal that
// came, without blocking.
void collect_events()
{
    const std::uint32_t now = clock_ms();
    // A deadline that is already reached turns the wait into a single look.
    ws_backend::wait(-1, WaitFor::input, &now);
    take_stop_signal();
}

// Our loop while a dialog or message box is up: every message is dispatched
// until done() says the user has finished. A quit message ends it early and
// is posted again for the loops outside.
void run_modal_loop(const std::function<bool()>& done)
{
    // Counted for as long as the loop runs, which makes ws_nested_loop() true for handlers it
    // dispatches to. The guard object takes the count back on whichever way the function is left.
    ++ws_state.modal_loops;
    struct Leave {
        ~Leave() { --ws_state.modal_loops; }
    } leave;
    for (;;) {
        ws_backend::modal_pass();
        drain_intake();
        // Tested before a message is taken, so a dialog dismissed during WM_INITDLG ends here
        // without dispatching anything.
        if (done())
            return;
        QueuedMessage m;
        if (!ws_peek_msg(m, kNoWindow, true)) {
            // The events the look handled may have ended the dialog.
            if (!done())
                wait_for_message();
            continue;
        }
        if (m.msg == WM_QUIT) {
            // Back in the queue, the quit is found by the next loop outward, which does the same,
            // until ws_get_msg() takes it at the top. The caller sees its dialog or box
            // unanswered.
            ws_post_msg(kNoWindow, WM_QUIT);
            return;
        }
        ws_dispatch_msg(m);
    }
}

int default_button_of(const DialogTemplate& t)
{
    for (const ControlTemplate& c : t.controls)
        if (c.kind == ControlKind::default_button)
            return c.id;
    return DID_OK;
}

// Orders without regard to case first and by exact bytes on a tie, so "ABC" comes before "abc" and
// both come before "abd".
bool before_in_list(const std::string& a, const std::string& b)
{
    int folded = strcasecmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

void ws_initialize()
{
    // Clears the classes, the timer input and the intake hook as well, so those have to be
    // registered after this call.
    ws_state = {};
    ws_backend::initialize();
}

void ws_terminate()
{
    // Innermost dialog first, then the frames. The window procedures get no WM_DESTROY here;
    // ws_destroy_window() is the way that sends it.
    while (!ws_state.open_dialogs.empty()) {
        ws_backend::destroy_dialog(ws_state.open_dialogs.back());
        ws_state.open_dialogs.pop_back();
    }
    for (const WindowRecord& w : ws_state.windows)
        if (w.kind == WindowKind::frame)
            ws_backend::destroy_frame(w.window);
    ws_state = {};
    ws_backend::terminate();
}

void ws_register_class(const char* class_name, WindowProc proc)
{
    ws_state.classes.emplace_back(class_name, proc);
}

Hwnd ws_create_std_window(const char* class_name, int resource_id, Hwnd* client)
{
    WindowProc proc = nullptr;
    // The search runs to the end, so of two classes registered under one name the later one
    // counts.
    for (const auto& [name, p] : ws_state.classes)
        if (name == class_name)
            proc = p;
    if (!proc)
        return kNoWindow;
    Hwnd frame = new_window(WindowKind::frame, ws_def_window_proc, kNoWindow);
    Hwnd inner = new_window(WindowKind::client, proc, frame);
    // Stored before WM_CREATE is sent, so the handler can already use the handle its creator
    // keeps. The records exist by then too, which ws_start_timer() needs, but the backend's frame
    // is made only afterwards.
    if (client)
        *client = inner;
    ws_send_msg(inner, WM_CREATE);
    ws_backend::create_frame(frame, inner, resource_id);
    return frame;
}

void ws_destroy_window(Hwnd window)
{
    WindowRecord* w = find_window(window);
    if (!w)
        return;
    if (w->kind == WindowKind::dialog) {
        // A dialog is just marked. Its record must outlive this call, because ws_dlg_box() further
        // down the stack still reads the result and then removes it.
        ws_dismiss_dlg(window, 0);
        return;
    }
    // Copied out, since the handlers called below may change the vector that w points into. Given
    // a client, the whole frame goes with it.
    Hwnd frame = w->frame;
    std::vector<Hwnd> clients;
    for (const WindowRecord& c : ws_state.windows)
        if (c.kind == WindowKind::client && c.frame == frame)
            clients.push_back(c.window);
    // Sent while the records and the backend's frame still stand, so a handler can still stop its
    // timers or ask for its frame.
    for (Hwnd c : clients)
        ws_send_msg(c, WM_DESTROY);
    ws_backend::destroy_frame(frame);
    for (Hwnd c : clients)
        remove_window(c);
    remove_window(frame);
}

Hwnd ws_frame_of(Hwnd window)
{
    WindowRecord* w = find_window(window);
    return w ? w->frame : kNoWindow;
}

void ws_set_window_text(Hwnd window, const char* text)
{
    WindowRecord* w = find_window(window);
    if (!w)
        return;
    w->text = text;
    if (w->kind == WindowKind::frame)
        ws_backend::set_title(window, w->text);
}

std::string ws_query_window_text(Hwnd window)
{
    WindowRecord* w = find_window(window);
    return w ? w->text : std::string();
}

void ws_set_status_text(Hwnd frame, const char* text)
{
    WindowRecord* w = find_window(frame);
    if (w && w->kind == WindowKind::frame)
        ws_backend::set_status_text(frame, text);
}

void ws_set_menu_check(Hwnd frame, int item, bool checked)
{
    WindowRecord* w = find_window(frame);
    if (!w || w->kind != WindowKind::frame)
        return;
    // Removing the item first keeps it in the list at most once, however often it is checked.
    std::erase(w->checked_items, item);
    if (checked)
        w->checked_items.push_back(item);
    ws_backend::set_menu_check(frame, item, checked);
}

bool ws_query_menu_check(Hwnd frame, int item)
{
    WindowRecord* w = find_window(frame);
    return w && std::find(w->checked_items.begin(), w->checked_items.end(), item) != w->checked_items.end();
}

void ws_enable_menu_item(Hwnd frame, int item, bool enabled)
{
    WindowRecord* w = find_window(frame);
    if (!w || w->kind != WindowKind::frame)
        return;
    std::erase(w->disabled_items, item);
    if (!enabled)
        w->disabled_items.push_back(item);
    ws_backend::set_menu_enabled(frame, item, enabled);
}

bool ws_query_menu_enabled(Hwnd frame, int item)
{
    WindowRecord* w = find_window(frame);
    // An unknown window answers false, the same as a disabled item.
    return w && std::find(w->disabled_items.begin(), w->disabled_items.end(), item) == w->disabled_items.end();
}

// The innermost open dialog, else the first client created, else kNoWindow.
Hwnd ws_active_window()
{
    if (!ws_state.open_dialogs.empty())
        return ws_state.open_dialogs.back();
    for (const WindowRecord& w : ws_state.windows)
        if (w.kind == WindowKind::client)
            return w.window;
    return kNoWindow;
}

bool ws_post_msg(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    // A message for a window that has gone is refused. kNoWindow is accepted: a quit is posted to
    // it, and so is not dropped when some window is removed.
    if (window != kNoWindow && !find_window(window))
        return false;
    ws_state.queue.push_back({window, msg, mp1, mp2});
    return true;
}

MResult ws_send_msg(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    WindowRecord* w = find_window(window);
    if (!w || !w->proc)
        return 0;
    // The procedure may create or destroy windows; call through a copy.
    WindowProc proc = w->proc;
    // A handler that sends or pumps messages raises this to two or more, by which ws_nested_loop()
    // knows that it is not at the top.
    ++ws_state.handling_depth;
    struct Leave {
        ~Leave() { --ws_state.handling_depth; }
    } leave;
    return proc(window, msg, mp1, mp2);
}

// Queued messages come before timers. Timer ticks are not queued but made up here when due, so a
// slow handler finds one tick waiting and not a heap of them. A filter on one window also passes
// over a quit, which belongs to kNoWindow.
bool ws_peek_msg(QueuedMessage& out, Hwnd filter, bool remove)
{
    collect_events();
    auto it = std::find_if(ws_state.queue.begin(), ws_state.queue.end(), [filter](const QueuedMessage& m) {
        return filter == kNoWindow || m.window == filter;
    });
    if (it != ws_state.queue.end()) {
        out = *it;
        if (remove)
            ws_state.queue.erase(it);
        return true;
    }
    const std::uint32_t now = clock_ms();
    for (Timer& t : ws_state.timers) {
        if ((filter != kNoWindow && t.window != filter) || !deadline_passed(now, t.due))
            continue;
        out = {t.window, WM_TIMER, MParam(t.id), 0};
        // Counted from now, not from the missed time: with a period of 50, due at 100 and looked
        // at at 230, there is one tick and the next is due at 280. A look that does not remove
        // leaves the timer due.
        if (remove)
            t.due = now + t.period;
        return true;
    }
    return false;
}

bool ws_get_msg(QueuedMessage& out)
{
    // The wait may return for an event that yields no message, hence the loop. The quit is taken
    // out of the queue here, and false tells the main loop to end.
    while (!ws_peek_msg(out, kNoWindow, true))
        wait_for_message();
    return out.msg != WM_QUIT;
}

MResult ws_dispatch_msg(const QueuedMessage& message)
{
    if (message.msg == WM_QUIT)
        return 0;
    return ws_send_msg(message.window, message.msg, message.mp1, message.mp2);
}

bool ws_nested_loop()
{
    // The handler that asks is itself one level deep, so only more than one counts. A poll from
    // the main loop has depth 1 and no modal loop: false. The same poll under a message box finds
    // a modal loop: true.
    return ws_state.modal_loops > 0 || ws_state.handling_depth > 1;
}

bool ws_quit_pending()
{
    collect_events();
    return std::any_of(ws_state.queue.begin(), ws_state.queue.end(),
                       [](const QueuedMessage& m) { return m.msg == WM_QUIT; });
}

bool pump_messages()
{
    // Handles one message at most. False means there was none or that a quit stands first, so
    // loops built on this one stop in both cases.
    QueuedMessage m;
    // A quit stays queued for the main loop; taking it and posting it again
    // would have every wait that pumps find a message for ever.
    if (!ws_peek_msg(m, kNoWindow, false) || m.msg == WM_QUIT)
        return false;
    ws_peek_msg(m, kNoWindow, true);
    ws_dispatch_msg(m);
    return true;
}

void pump_messages_up_to(int most)
{
    for (int i = 0; i < most && pump_messages(); ++i) {
    }
}

// True when the descriptor is ready, or the intake was filled from it; false for the deadline, a
// due timer or an event. It waits once, so callers test their own condition and call again.
bool ws_wait(int fd, WaitFor what, std::uint32_t deadline)
{
    // A wait for the line's input that the drain has just answered: the
    // bytes are in the intake now, and the descriptor may show nothing more.
    if (drain_intake() && what == WaitFor::input && fd >= 0 && fd == intake_descriptor())
        return true;
    // Handles the events already waiting and looks at the descriptor once.
    const std::uint32_t now = clock_ms();
    // The look itself may have queued a message or made a timer due, and blocking now would leave
    // that unhandled.
    if (const bool ready = backend_wait(fd, what, &now); ready || message_pending())
        return ready;
    // The wait is cut to the earliest need: with 500 ms to go and a timer due in 35, it lasts 35,
    // and for a descriptor other than the line's at most the 20 of the intake slice.
    if (const Timer* t = next_timer(); t && std::int32_t(t->due - deadline) < 0)
        deadline = t->due;
    // A wait on another descriptor (room to transmit) cannot watch the line
    // too: it comes back often enough to drain it.
    if (fd >= 0 && fd != intake_descriptor() && intake_descriptor() >= 0 &&
        std::int32_t(now + kIntakeSliceMs - deadline) < 0)
        deadline = now + kIntakeSliceMs;
    return backend_wait(fd, what, &deadline);
}

bool ws_is_escape_key(const QueuedMessage& m)
{
    if (m.msg != WM_CHAR)
        return false;
    const KeyEvent key = key_event(m.mp1, m.mp2);
    // Key-down only: the release of the same Escape would otherwise count as a second press.
    return (key.flags & KC_VIRTUALKEY) && !(key.flags & KC_KEYUP) && key.vk == VK_ESC;
}

// Handles messages while the time runs. True when it has run out; false when *stop was set, a quit
// is queued or Escape was pressed.
bool ws_pause(std::uint32_t ms, const bool* stop, bool escape_stops)
{
    const std::uint32_t deadline = clock_ms() + ms;
    for (;;) {
        // Read afresh on each pass, because a handler run by pump_messages() may have set it.
        if ((stop && *stop) || ws_quit_pending())
            return false;
        // Tested before the next message is looked at, so a steady stream of messages cannot
        // stretch the pause without end.
        if (deadline_passed(clock_ms(), deadline))
            return true;
        QueuedMessage m;
        if (!ws_peek_msg(m, kNoWindow, false)) {
            ws_wait(-1, WaitFor::input, deadline);
            continue;
        }
        // Escape in a dialog is the dialog's Cancel, which sets its own stop.
        if (escape_stops && ws_is_escape_key(m) && !find_dialog(m.window)) {
            // Taken out of the queue, or the same Escape would go on to the window as a key.
            ws_peek_msg(m, kNoWindow, true);
            return false;
        }
        pump_messages();
    }
}

MResult ws_def_window_proc(Hwnd, std::uint32_t msg, MParam, MParam)
{
    // A window procedure that lets WM_CLOSE through to here has agreed to close, and that ends the
    // program's loops.
    if (msg == WM_CLOSE)
        ws_post_msg(kNoWindow, WM_QUIT);
    return 0;
}

void ws_start_timer(Hwnd window, int id, std::uint32_t period_ms)
{
    if (!find_window(window))
        return;
    // Starting a running timer replaces it, so a window has one timer per id, and its first tick
    // comes a full period from now.
    ws_stop_timer(window, id);
    ws_state.timers.push_back({window, id, period_ms, clock_ms() + period_ms});
}

void ws_stop_timer(Hwnd window, int id)
{
    std::erase_if(ws_state.timers, [=](const Timer& t) { return t.window == window && t.id == id; });
}

void ws_set_timer_input(Hwnd window, int id, int (*descriptor)(), bool (*pending)())
{
    // There is one such input, and a later call replaces it. It is watched only while the timer it
    // names is running.
    ws_state.timer_input = {window, id, descriptor, pending};
}

void ws_set_line_intake(bool (*drain)(), int (*descriptor)())
{
    ws_state.intake = {drain, descriptor};
}

void ws_fill_client(Hwnd window, int colour_index)
{
    ws_backend::fill_client(window, colour_index);
}

void ws_invalidate(Hwnd window)
{
    ws_backend::invalidate(window);
}

// Runs the dialog to its end and returns the result given to ws_dismiss_dlg(), or 0 when the
// template is not found or a quit ended the loop first.
int ws_dlg_box(Hwnd owner, int template_id, WindowProc proc)
{
    const DialogTemplate* t = find_dialog_template(template_id);
    if (!t)
        return 0;
    Hwnd dialog = new_window(WindowKind::dialog, proc, kNoWindow);
    // Looked up anew each time here and below, as a handler that opens another window may move the
    // records.
    find_window(dialog)->text = t->title;
    find_window(dialog)->default_button = default_button_of(*t);
    ws_backend::create_dialog(dialog, owner, *t);
    ws_state.open_dialogs.push_back(dialog);
    // The backend has made the controls by now, so the handler can fill them before the dialog is
    // seen; if it dismisses the dialog, it is not shown at all.
    ws_send_msg(dialog, WM_INITDLG);
    if (!find_window(dialog)->dismissed)
        ws_backend::show_dialog(dialog);
    run_modal_loop([dialog] { return find_window(dialog)->dismissed; });
    int result = find_window(dialog)->result;
    ws_backend::destroy_dialog(dialog);
    std::erase(ws_state.open_dialogs, dialog);
    // Also drops the messages and timers the dialog leaves behind.
    remove_window(dialog);
    return result;
}

void ws_dismiss_dlg(Hwnd dialog, int result)
{
    WindowRecord* w = find_dialog(dialog);
    // The first result stands; a second dismissal before the loop has ended changes nothing.
    if (!w || w->dismissed)
        return;
    w->dismissed = true;
    w->result = result;
}

MResult ws_def_dlg_proc(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    WindowRecord* w = find_dialog(dialog);
    if (!w)
        return 0;
    switch (msg) {
    case WM_COMMAND:
        // Any command the dialog's own procedure passes on closes it, with the control's id as the
        // result.
        ws_dismiss_dlg(dialog, short1(mp1));
        break;
    case WM_CLOSE:
        // Sent through the dialog's procedure rather than dismissed here, so closing takes the
        // same path as the Cancel button and the procedure may act on it or hold it back. Escape
        // and Enter below do likewise.
        ws_send_msg(dialog, WM_COMMAND, DID_CANCEL, CMDSRC_OTHER);
        break;
    case WM_CHAR: {
        KeyEvent key = key_event(mp1, mp2);
        if ((key.flags & KC_KEYUP) || !(key.flags & KC_VIRTUALKEY))
            break;
        if (key.vk == VK_ESC)
            ws_send_msg(dialog, WM_COMMAND, DID_CANCEL, CMDSRC_OTHER);
        else if (key.vk == VK_NEWLINE || key.vk == VK_ENTER)
            ws_send_msg(dialog, WM_COMMAND, MParam(w->default_button), CMDSRC_PUSHBUTTON);
        break;
    }
    default:
        break;
    }
    return 0;
}

void ws_set_dlg_item_text(Hwnd dialog, int id, const char* text)
{
    if (find_dialog(dialog))
        ws_backend::set_item_text(dialog, id, text);
}

int ws_query_dlg_item_text(Hwnd dialog, int id, char* buffer, int size)
{
    if (size <= 0)
        return 0;
    std::string text = find_dialog(dialog) ? ws_backend::item_text(dialog, id) : std::string();
    // Cut to leave room for the end mark: "HELLO" into a buffer of 4 gives "HEL" and returns 3. A
    // size of zero or less leaves the buffer untouched.
    int n = std::min(int(text.size()), size - 1);
    std::memcpy(buffer, text.data(), std::size_t(n));
    buffer[n] = '\0';
    return n;
}

void ws_set_dlg_item_short(Hwnd dialog, int id, int value, bool is_signed)
{
    // The value is taken as 16 bits: 65535 shows as "-1" when signed, and -1 as "65535" when not.
    std::string text = is_signed ? std::to_string(std::int16_t(value)) : std::to_string(std::uint16_t(value));
    ws_set_dlg_item_text(dialog, id, text.c_str());
}

// On false, `value` is left as it was. Spaces around the number are allowed; an empty field, other
// text or a number outside the 16-bit range is refused.
bool ws_query_dlg_item_short(Hwnd dialog, int id, int& value, bool is_signed)
{
    if (!find_dialog(dialog))
        return false;
    std::string text = ws_backend::item_text(dialog, id);
    const char* p = text.c_str();
    while (*p == ' ')
        ++p;
    if (*p == '\0' || (!is_signed && *p == '-'))
        return false;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    while (*end == ' ')
        ++end;
    // Anything left after the digits fails, as in "12x", and so does a lone "-", where strtol
    // stops at the start. A number too long for strtol comes back as its limit and falls outside
    // the range.
    if (*end != '\0' || (is_signed ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)))
        return false;
    value = int(v);
    return true;
}

void ws_check_button(Hwnd dialog, int id, bool checked)
{
    if (find_dialog(dialog))
        ws_backend::check_button(dialog, id, checked);
}

bool ws_query_button_checked(Hwnd dialog, int id)
{
    return find_dialog(dialog) && ws_backend::button_checked(dialog, id);
}

void ws_enable_item(Hwnd dialog, int id, bool enabled)
{
    if (find_dialog(dialog))
        ws_backend::enable_item(dialog, id, enabled);
}

void ws_set_focus(Hwnd dialog, int id)
{
    if (find_dialog(dialog))
        ws_backend::set_focus(dialog, id);
}

void ws_set_text_limit(Hwnd dialog, int id, int limit)
{
    if (find_dialog(dialog))
        ws_backend::set_text_limit(dialog, id, limit);
}

void ws_lb_delete_all(Hwnd dialog, int id)
{
    if (find_dialog(dialog))
        ws_backend::lb_delete_all(dialog, id);
}

int ws_lb_insert_sorted(Hwnd dialog, int id, const char* text)
{
    if (!find_dialog(dialog))
        return LIT_NONE;
    const std::string item = text;
    int index = 0;
    const int count = ws_backend::lb_count(dialog, id);
    // Relies on the list being in order already. Into "Alpha", "beta" the item "Beta" goes at
    // index 1, before "beta"; an exact duplicate goes after the one there.
    while (index < count && !before_in_list(item, ws_backend::lb_item_text(dialog, id, index)))
        ++index;
    ws_backend::lb_insert(dialog, id, index, item);
    return index;
}

int ws_lb_count(Hwnd dialog, int id)
{
    return find_dialog(dialog) ? ws_backend::lb_count(dialog, id) : 0;
}

int ws_lb_selection(Hwnd dialog, int id)
{
    return find_dialog(dialog) ? ws_backend::lb_selection(dialog, id) : LIT_NONE;
}

void ws_lb_select(Hwnd dialog, int id, int index)
{
    if (find_dialog(dialog))
        ws_backend::lb_select(dialog, id, index);
}

std::string ws_lb_item_text(Hwnd dialog, int id, int index)
{
    // An index out of range, LIT_NONE from an empty selection included if negative, gives an empty
    // string.
    if (!find_dialog(dialog) || index < 0 || index >= ws_backend::lb_count(dialog, id))
        return {};
    return ws_backend::lb_item_text(dialog, id, index);
}

void ws_lb_delete_item(Hwnd dialog, int id, int index)
{
    if (find_dialog(dialog) && index >= 0 && index < ws_backend::lb_count(dialog, id))
        ws_backend::lb_delete_item(dialog, id, index);
}

int ws_message_box(Hwnd owner, const char* text, const char* title, unsigned style)
{
    int box = ws_backend::open_message_box(owner, text, title, style);
    // The answer that stands for no answer: No where the box asks, otherwise OK.
    int result = (style & kMbButtonMask) == MB_YESNO ? MBID_NO : MBID_OK;
    bool answered = false;
    run_modal_loop([&] { return answered = ws_backend::message_box_answer(box, result); });
    ws_backend::close_message_box(box);
    // A quit ended the loop before the user chose. The answer is set again because the backend had
    // `result` by reference, so a question cut short counts as No.
    if (!answered)
        result = (style & kMbButtonMask) == MB_YESNO ? MBID_NO : MBID_OK;
    return result;
}

bool ws_open_clipbrd()
{
    // Refused while already open, so each successful open needs its ws_close_clipbrd(). The calls
    // between do nothing or return false unless it is open.
    if (ws_state.clipboard_open || !ws_backend::open_clipboard())
        return false;
    ws_state.clipboard_open = true;
    return true;
}

bool ws_empty_clipbrd()
{
    return ws_state.clipboard_open && ws_backend::empty_clipboard();
}

void ws_set_clipbrd_text(const std::string& text)
{
    if (ws_state.clipboard_open)
        ws_backend::set_clipboard_text(text);
}

bool ws_query_clipbrd_text(std::string& text)
{
    return ws_state.clipboard_open && ws_backend::clipboard_text(text);
}

void ws_close_clipbrd()
{
    ws_state.clipboard_open = false;
}

void ws_set_primary_text(const std::string& text)
{
    // The primary selection is not tied to clipboard_open and needs no opening first.
    ws_backend::set_primary_text(text);
}

bool ws_query_primary_text(std::string& text)
{
    return ws_backend::primary_text(text);
}

void ws_alarm(Alarm kind)
{
    ws_backend::alarm(kind);
}

bool ws_key_down(std::uint16_t vk)
{
    return ws_backend::key_down(vk);
}

}  // namespace zem
