// Setup Terminal: the terminal type, keys, screen and character set as
// pending choices applied on Ok; the check boxes and printer modes; Reset.
#include <iterator>
#include <string>

#include "comm/printer.h"
#include "config/dialog_choices.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "shell/dialog_frame.h"
#include "emulator/charsets.h"
#include "emulator/history.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"

namespace zem {

// One pending value for each Group, indexed by it; filled when the dialog opens, changed by clicks
// and written out by ok.
TerminalSetupState terminal_setup;

namespace {

// The order is relied on: the values index both pending and kGroupChoices, and reset walks from
// compatibility to backsp_key as one run. A new group also needs a row in kGroupChoices, a case in
// current and in apply, and a larger pending array, whose 8 slots are all taken.
enum Group {
    compatibility,
    keypad,
    cursor_keys,
    enter_key,
    backsp_key,
    screen_mode,
    character_set,
    editing_keys,
    kGroups
};

constexpr RadioChoice kCompatibility[] = {{3102, kVt220}, {3103, kVt100}, {3104, kVt52}};
constexpr RadioChoice kKeypad[] = {{3106, 1}, {3107, 0}};
constexpr RadioChoice kCursorKeys[] = {{3109, 1}, {3110, 0}};
constexpr RadioChoice kEnterKey[] = {{3112, 0x0D}, {3113, 0x0A}};
constexpr RadioChoice kBackspKey[] = {{3115, 0x7F}, {3116, 0x08}};
constexpr RadioChoice kScreen[] = {{3118, 0}, {3119, 1}};
constexpr RadioChoice kCharset[] = {{3121, kCharsetDec}, {3122, kCharsetIbm}, {3128, kCharsetUtf8}};
constexpr RadioChoice kEditingKeys[] = {{3129, kEditKeysByName}, {3130, kEditKeysByPosition}};

// Rows stand in the order of Group, since they are looked up by its value.
const std::span<const RadioChoice> kGroupChoices[kGroups] = {
    kCompatibility, kKeypad, kCursorKeys, kEnterKey, kBackspKey, kScreen, kCharset, kEditingKeys,
};

constexpr int kAutoWrap = 3123;
constexpr int kAutoPrint = 3124;
constexpr int kPrintCtrl = 3125;
constexpr int kBell = 3126;
constexpr int kLocalEcho = 3127;
constexpr int kScrollbackLines = 3131;
// Five digits let the user type at most 99999 lines.
constexpr int kScrollbackDigits = 5;
constexpr int kLogTimestamps = 3132;

// Reads the value in force for a group. The keypad and cursor key modes live in the terminal
// state, the others in the settings; the bools come back as 0 or 1 to match the button tables.
int current(Group g)
{
    switch (g) {
    case compatibility: return settings.terminal;
    case keypad: return term.keypad_app;
    case cursor_keys: return term.cursor_keys_app;
    case enter_key: return settings.enter;
    case backsp_key: return settings.backsp;
    case screen_mode: return settings.screen;
    case character_set: return settings.charset;
    case editing_keys: return settings.editkeys;
    default: return 0;
    }
}

// The inverse of current: each case must write the same place that current reads, or the dialog
// would show one thing and change another.
void apply(Group g, int value)
{
    switch (g) {
    case compatibility: settings.terminal = std::int16_t(value); break;
    case keypad: term.keypad_app = value != 0; break;
    case cursor_keys: term.cursor_keys_app = value != 0; break;
    case enter_key: settings.enter = std::uint8_t(value); break;
    case backsp_key: settings.backsp = std::uint8_t(value); break;
    case screen_mode: settings.screen = value != 0; break;
    case character_set: settings.charset = std::int16_t(value); break;
    case editing_keys: settings.editkeys = std::int16_t(value); break;
    default: break;
    }
}

void init_dialog(Hwnd dialog)
{
    // An unknown terminal type matches no button, so it is replaced before the loop copies it to
    // pending; otherwise the group would open with nothing checked and Ok would store the bad
    // value again.
    if (settings.terminal != kVt52 && settings.terminal != kVt100 && settings.terminal != kVt220)
        settings.terminal = kVt220;
    for (int g = 0; g < kGroups; ++g) {
        terminal_setup.pending[g] = current(Group(g));
        check_choice(dialog, kGroupChoices[g], terminal_setup.pending[g]);
    }
    ws_check_button(dialog, kAutoWrap, settings.wrap);
    ws_check_button(dialog, kAutoPrint, term.auto_print);
    ws_check_button(dialog, kPrintCtrl, term.printer_controller);
    ws_check_button(dialog, kBell, settings.bell);
    ws_check_button(dialog, kLocalEcho, settings.echo);
    ws_set_text_limit(dialog, kScrollbackLines, kScrollbackDigits);
    ws_set_dlg_item_text(dialog, kScrollbackLines, std::to_string(settings.scrollback).c_str());
    ws_check_button(dialog, kLogTimestamps, settings.log_timestamps);
}

// A handle of -1 stands for no open device.
bool printer_is_open()
{
    return printer.printer_handle != -1;
}

// At most one mode is on afterwards, and the device is open exactly while
// one is; both newly checked gives printer controller mode.
void apply_printer_modes(bool pc, bool ap)
{
    // Controller mode is settled first, and each half looks at what the other wants, so a switch
    // keeps the device open. From auto print to controller, the first half turns the controller on
    // using the open device, and the second clears auto_print without closing it.
    if (pc != term.printer_controller) {
        if (pc) {
            // When auto print is already on and stays checked, the controller is refused, so the
            // running mode wins. If the device cannot be opened, the mode simply stays off.
            if (!(term.auto_print && ap) && (printer_is_open() || printer_open()))
                term.printer_controller = true;
        } else {
            // The device is closed only if auto print is neither on nor about to be; otherwise the
            // second half takes it over still open.
            if (!term.auto_print && !ap)
                printer_close();
            term.printer_controller = false;
        }
    }
    if (ap != term.auto_print) {
        if (ap) {
            if (!term.printer_controller && (printer_is_open() || printer_open()))
                term.auto_print = true;
        } else {
            if (!term.printer_controller && !pc)
                printer_close();
            term.auto_print = false;
        }
    }
}

// The radio groups come from pending, while the check boxes and the line count are read from the
// dialog only now.
void ok(Hwnd dialog)
{
    ws_enable_item(dialog, DID_OK, false);
    ws_set_focus(dialog, DID_CANCEL);
    for (int g = 0; g < kGroups; ++g)
        apply(Group(g), terminal_setup.pending[g]);
    settings.wrap = ws_query_button_checked(dialog, kAutoWrap);
    settings.bell = ws_query_button_checked(dialog, kBell);
    settings.echo = ws_query_button_checked(dialog, kLocalEcho);
    settings.log_timestamps = ws_query_button_checked(dialog, kLogTimestamps);
    // No control here shows smooth scroll; Ok stores it as off whatever it was.
    settings.scroll = false;
    // What is not a number of lines leaves the history as it is.
    if (int lines = 0; ws_query_dlg_item_short(dialog, kScrollbackLines, lines, false)) {
        settings.scrollback = lines;
        history_fit();
    }
    apply_printer_modes(ws_query_button_checked(dialog, kPrintCtrl), ws_query_button_checked(dialog, kAutoPrint));
    ws_dismiss_dlg(dialog, 1);
}

// The check boxes as Reset leaves them; its radio choices show the values
// it puts in force.
constexpr int kResetChecked[] = {kAutoWrap, kBell};
// The timestamp box is in neither list, as reset leaves that setting alone, like the scrollback
// length.
constexpr int kResetUnchecked[] = {kAutoPrint, kPrintCtrl, kLocalEcho};

// Takes effect at once rather than on Ok, and the dialog stays open, so a Cancel afterwards does
// not bring the old values back. Screen mode, character set and editing keys are not reset.
void reset(Hwnd dialog)
{
    ws_enable_item(dialog, kResetButton, false);
    ws_set_focus(dialog, DID_CANCEL);
    settings.terminal = kVt220;
    term.keypad_app = false;
    term.cursor_keys_app = false;
    settings.enter = 0x0D;
    settings.backsp = 0x7F;
    settings.wrap = true;
    settings.bell = true;
    settings.scroll = false;
    term.insert_mode = false;
    settings.echo = false;
    // The flags tell whether the device is in use, so they are tested before being cleared.
    if (term.auto_print || term.printer_controller)
        printer_close();
    term.auto_print = false;
    term.printer_controller = false;
    // Only the set that gl_index selects goes back to ASCII; the other sets keep their
    // designations.
    term.g_sets[term.gl_index] = kAsciiSet;
    reload_xlat();
    // Underlining ends with the rest: the drawing attribute and the
    // rendition it is made from, so the next attribute update keeps it off.
    term.renditions &= std::uint16_t(~kUnderlined);
    term.write_cell.ext &= std::uint8_t(~kUnderline);

    // Pending is refreshed for the groups just reset; without this, a VT52 click made before Reset
    // would still be applied by a later Ok. Clicks in the last three groups stay pending.
    for (int g = compatibility; g <= backsp_key; ++g) {
        terminal_setup.pending[g] = current(Group(g));
        check_choice(dialog, kGroupChoices[g], terminal_setup.pending[g]);
    }
    for (int id : kResetChecked)
        ws_check_button(dialog, id, true);
    for (int id : kResetUnchecked)
        ws_check_button(dialog, id, false);
}

// Ok dismisses with 1 and Cancel with 0; Cancel drops the pending choices by never applying them.
void command(Hwnd dialog, int id)
{
    switch (id) {
    case DID_OK: ok(dialog); break;
    case kResetButton: reset(dialog); break;
    case DID_CANCEL: ws_dismiss_dlg(dialog, 0); break;
    default: break;
    }
}

void control(Hwnd, int id, std::uint16_t notification)
{
    if (notification != BN_CLICKED)
        return;
    // Button ids are unique across the groups, so at most one group matches: a click on 3104 sets
    // the pending compatibility to 52. Check boxes match none and wait for ok to read them.
    for (int g = 0; g < kGroups; ++g)
        if (int value = 0; choice_of(kGroupChoices[g], id, value))
            terminal_setup.pending[g] = value;
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .command = command, .control = control};

}  // namespace

MResult CHGTERM(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
