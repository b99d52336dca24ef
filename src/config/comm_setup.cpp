// Setup Comm: each click changes the line setting at once; Ok opens the port
// with them, and a failed open or Cancel puts the line settings back.
#include <array>
#include <cstddef>
#include <iterator>

#include "comm/com_port.h"
#include "comm/line_reconnect.h"
#include "config/dialog_choices.h"
#include "config/port_specs.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "shell/dialog_frame.h"

namespace zem {

// The line settings as they stood before the first click, and a flag that says whether they have
// been taken since the dialog started.
CommSetupState comm_setup;

namespace {

enum Group { comm_port, data_bits, stop_bits, flow_control, parity, baud_rate, kGroups };

constexpr RadioChoice kPort[] = {{3202, 1}, {3203, 2}, {3204, 3}};
constexpr RadioChoice kBits[] = {{3205, 7}, {3206, 8}};
constexpr RadioChoice kStop[] = {{3208, 0}, {3209, 2}};
constexpr RadioChoice kFlow[] = {{3216, 0}, {3217, 1}, {3218, 2}};
constexpr RadioChoice kParity[] = {{3211, 1}, {3212, 2}, {3213, 4}, {3214, 0}};
// What the chosen port leads to: a device path, exec:COMMAND or a network spec.
constexpr int kSpecEntry = 3240;
constexpr int kSpecLimit = int(kPortSpecLimit);

// One button a speed from 3220 on, then "Other" for a configured speed that
// has no button of its own.
constexpr int kFirstBaudButton = 3220;
constexpr int kOtherBaudButton = kFirstBaudButton + int(std::size(kCommonSpeeds));
constexpr int kReconnect = 3234;

constexpr auto kBaud = [] {
    std::array<RadioChoice, std::size(kCommonSpeeds)> choices{};
    for (std::size_t i = 0; i < choices.size(); ++i)
        choices[i] = {kFirstBaudButton + int(i), int(kCommonSpeeds[i])};
    return choices;
}();

// Indexed by Group, so the arrays must stand in the order of the enumerators.
const std::span<const RadioChoice> kGroupChoices[kGroups] = {kPort, kBits, kStop, kFlow, kParity, kBaud};

void set(Group g, int value)
{
    switch (g) {
    case comm_port: settings.port = std::int16_t(value); break;
    case data_bits: settings.bits = std::int16_t(value); break;
    case stop_bits: settings.stop = std::int16_t(value); break;
    case flow_control: settings.flow = std::int16_t(value); break;
    case parity: settings.parity = std::int16_t(value); break;
    case baud_rate: settings.baud = std::uint32_t(value); break;
    default: break;
    }
}

void init_dialog(Hwnd dialog)
{
    comm_setup.saved = false;
    // A line waited for is still the port in use.
    settings.port = com.open_port != 0 ? com.open_port : line_reconnect.waiting ? line_reconnect.port : 1;
    // A value no button stands for shows as the last choice of its group.
    check_choice(dialog, kPort, settings.port);
    check_choice(dialog, kBits, settings.bits == 7 ? 7 : 8);
    check_choice(dialog, kStop, settings.stop == 2 ? 2 : 0);
    if (!check_choice(dialog, kParity, settings.parity))
        check_choice(dialog, kParity, 0);
    if (!check_choice(dialog, kFlow, settings.flow))
        check_choice(dialog, kFlow, 2);
    // A speed without a button of its own stays selectable as "Other".
    comm_setup.other_baud = 0;
    if (!check_choice(dialog, kBaud, int(settings.baud))) {
        comm_setup.other_baud = settings.baud;
        ws_check_button(dialog, kOtherBaudButton, true);
    }
    ws_enable_item(dialog, kOtherBaudButton, comm_setup.other_baud != 0);
    for (int i = 0; i < kComPorts; ++i)
        comm_setup.specs[i] = com.device_specs[i];
    ws_set_text_limit(dialog, kSpecEntry, kSpecLimit);
    ws_set_dlg_item_text(dialog, kSpecEntry, comm_setup.specs[settings.port - 1].c_str());
    ws_check_button(dialog, kReconnect, settings.reconnect);
}

// Keeps what the entry holds as the chosen port's.
void keep_spec(Hwnd dialog)
{
    char text[kSpecLimit + 1];
    ws_query_dlg_item_text(dialog, kSpecEntry, text, int(sizeof text));
    comm_setup.specs[settings.port - 1] = text;
}

// A port whose line changed is closed, so that Ok opens the new one.
void take_specs()
{
    for (int i = 0; i < kComPorts; ++i)
        set_port_spec(i, comm_setup.specs[i]);
}

void save_line_settings()
{
    if (comm_setup.saved)
        return;
    comm_setup.saved = true;
    comm_setup.baud = settings.baud;
    comm_setup.bits = settings.bits;
    comm_setup.parity = settings.parity;
    comm_setup.stop = settings.stop;
    comm_setup.flow = settings.flow;
}

void restore_line_settings()
{
    settings.baud = comm_setup.baud;
    settings.bits = comm_setup.bits;
    settings.parity = comm_setup.parity;
    settings.stop = comm_setup.stop;
    settings.flow = comm_setup.flow;
}

void command(Hwnd dialog, int id)
{
    save_line_settings();
    if (id == DID_OK) {
        keep_spec(dialog);
        take_specs();
        ws_enable_item(dialog, DID_OK, false);
        ws_set_focus(dialog, DID_CANCEL);
        settings.reconnect = ws_query_button_checked(dialog, kReconnect);
        if (!com_open(dialog))
            restore_line_settings();
        comm_setup.saved = false;
        ws_dismiss_dlg(dialog, 1);
    } else if (id == DID_CANCEL) {
        restore_line_settings();
        comm_setup.saved = false;
        ws_dismiss_dlg(dialog, 0);
    }
}

void control(Hwnd dialog, int id, std::uint16_t notification)
{
    save_line_settings();
    if (notification != BN_CLICKED)
        return;
    // The entry shows the line of the port chosen.
    if (int port = 0; choice_of(kPort, id, port) && port != settings.port) {
        keep_spec(dialog);
        settings.port = std::int16_t(port);
        ws_set_dlg_item_text(dialog, kSpecEntry, comm_setup.specs[port - 1].c_str());
    }
    for (int g = 0; g < kGroups; ++g)
        if (int value = 0; choice_of(kGroupChoices[g], id, value))
            set(Group(g), value);
    if (id == kOtherBaudButton && comm_setup.other_baud != 0)
        settings.baud = comm_setup.other_baud;
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .command = command, .control = control};

}  // namespace

MResult CHGCOMM(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
