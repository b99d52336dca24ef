// Setup Dialer: the modem strings and dialling numbers, applied on Ok.
#include <algorithm>
#include <cstring>

#include "config/dialog_choices.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "shell/dialog_frame.h"
#include "dialer/dialer_flags.h"

namespace zem {

// Holds the two radio choices between a click and Ok; the text and number fields need no such
// copy, as Ok reads them from the dialog.
DialerSetupState dialer_setup;

namespace {

constexpr int kInit = 3503;
constexpr int kDialMax = 3508;
constexpr int kDialWait = 3510;
constexpr int kDialPrefix = 3512;
constexpr int kDialSuffix = 3514;

// Each pair is a button id and the value stored for it, so button 3506 stores 1 as the dial
// method.
constexpr RadioChoice kDialMethod[] = {{3505, 0}, {3506, 1}};
constexpr RadioChoice kHangup[] = {{3516, 1}, {3517, 0}};

// Characters each field takes, one less than its setting holds.
constexpr int kInitLimit = 31;
constexpr int kPrefixLimit = 19;
constexpr int kSuffixLimit = 7;
constexpr int kNumberLimit = 5;
constexpr int kDialMaxLeast = 1;
constexpr int kDialWaitLeast = 15;
constexpr int kNumberMost = 32767;

// Fills the dialog from the settings and reloads dialer_setup, so clicks left from an earlier
// opening that was not confirmed are forgotten.
void init_dialog(Hwnd dialog)
{
    ws_set_text_limit(dialog, kInit, kInitLimit);
    ws_set_text_limit(dialog, kDialMax, kNumberLimit);
    ws_set_text_limit(dialog, kDialWait, kNumberLimit);
    ws_set_text_limit(dialog, kDialPrefix, kPrefixLimit);
    ws_set_text_limit(dialog, kDialSuffix, kSuffixLimit);
    ws_set_dlg_item_text(dialog, kInit, settings.init);
    ws_set_dlg_item_short(dialog, kDialMax, settings.dialmax, false);
    ws_set_dlg_item_short(dialog, kDialWait, settings.dialwait, false);
    ws_set_dlg_item_text(dialog, kDialPrefix, settings.dialprefix);
    ws_set_dlg_item_text(dialog, kDialSuffix, settings.dialsuffix);
    // A stored value other than 1 shows as the button for 0, but dialer_setup takes the raw value,
    // so Ok without a click writes it back unchanged.
    check_choice(dialog, kDialMethod, settings.dialmethod == 1 ? 1 : 0);
    check_choice(dialog, kHangup, settings.hangup == 1 ? 1 : 0);
    dialer_setup = {settings.dialmethod, settings.hangup};
}

// The limit counts characters, and the added one is room for the NUL: 31 characters of init need
// 32 bytes, and the array has 33.
void read_text(Hwnd dialog, int id, char* field, int limit)
{
    ws_query_dlg_item_text(dialog, id, field, limit + 1);
}

// A field that holds no number keeps the setting it had.
void read_number(Hwnd dialog, int id, std::int16_t& field, int least)
{
    int value = field;
    ws_query_dlg_item_short(dialog, id, value, false);
    // Clamping comes before the cast because 16 bits hold no more than 32767: 99999 becomes 32767
    // instead of wrapping. A dialwait of 5 becomes 15, and a setting kept for want of a number is
    // clamped too.
    field = std::int16_t(std::clamp(value, least, kNumberMost));
}

void ok(Hwnd dialog)
{
    // The old init string must be copied before read_text overwrites it; the comparison below
    // clears modem_initialised only when the string really changed.
    char old_init[sizeof settings.init];
    std::memcpy(old_init, settings.init, sizeof old_init);
    read_text(dialog, kInit, settings.init, kInitLimit);
    read_number(dialog, kDialMax, settings.dialmax, kDialMaxLeast);
    read_number(dialog, kDialWait, settings.dialwait, kDialWaitLeast);
    read_text(dialog, kDialPrefix, settings.dialprefix, kPrefixLimit);
    read_text(dialog, kDialSuffix, settings.dialsuffix, kSuffixLimit);
    settings.dialmethod = std::int16_t(dialer_setup.dialmethod);
    settings.hangup = std::int16_t(dialer_setup.hangup);
    if (std::strcmp(old_init, settings.init) != 0)
        dialer.modem_initialised = false;
    ws_dismiss_dlg(dialog, 1);
}

// Clicks go no further than dialer_setup, so the settings stay untouched until ok copies the
// values over.
void control(Hwnd, int id, std::uint16_t notification)
{
    if (notification != BN_CLICKED)
        return;
    int value = 0;
    if (choice_of(kDialMethod, id, value))
        dialer_setup.dialmethod = value;
    else if (choice_of(kHangup, id, value))
        dialer_setup.hangup = value;
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .ok = ok, .control = control};

}  // namespace

MResult CHGDIAL(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
