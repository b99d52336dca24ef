#include <algorithm>

#include "resources/resources.h"

namespace zem {

namespace {

using enum ControlKind;

// 10: About.
const ControlTemplate kAbout[] = {
    {text, kNoId, "D O V", 10, 8, 140, 10},
    {text, kNoId, "VT220 Terminal Emulator", 10, 22, 140, 10},
    {text, kNoId, "Version 1.01", 10, 36, 140, 10},
    {default_button, 1, "Ok", 55, 56, 50, 14},
};

// 250: screen capture to a file.
const ControlTemplate kScreenCapture[] = {
    {text, kNoId, "File Name:", 8, 12, 50, 10},
    {entry, 2303, "", 60, 10, 120, 12},
    {default_button, 1, "Ok", 40, 36, 50, 14},
    {push_button, 2, "Cancel", 100, 36, 50, 14},
};

// 310: Setup Terminal. Three columns of framed radio groups, the check boxes
// beside them, the buttons below.
const ControlTemplate kTerminalSetup[] = {
    {group_box, kNoId, "Compatibility:", 6, 4, 84, 46},
    {radio_button, 3102, "VT200", 12, 14, 70, 10, true},
    {radio_button, 3103, "VT100", 12, 24, 70, 10},
    {radio_button, 3104, "VT52", 12, 34, 70, 10},
    {group_box, kNoId, "Keypad:", 6, 54, 84, 36},
    {radio_button, 3106, "Application", 12, 64, 70, 10, true},
    {radio_button, 3107, "Numeric", 12, 74, 70, 10},
    {group_box, kNoId, "Cursor Keys:", 6, 94, 84, 36},
    {radio_button, 3109, "Application", 12, 104, 70, 10, true},
    {radio_button, 3110, "Normal", 12, 114, 70, 10},
    {group_box, kNoId, "Enter Key:", 96, 4, 84, 36},
    {radio_button, 3112, "Return", 102, 14, 70, 10, true},
    {radio_button, 3113, "Linefeed", 102, 24, 70, 10},
    {group_box, kNoId, "Backsp Key:", 96, 44, 84, 36},
    {radio_button, 3115, "DEL", 102, 54, 70, 10, true},
    {radio_button, 3116, "BS", 102, 64, 70, 10},
    {group_box, kNoId, "Screen:", 96, 84, 84, 36},
    {radio_button, 3118, "Normal", 102, 94, 70, 10, true},
    {radio_button, 3119, "Inverse", 102, 104, 70, 10},
    {group_box, kNoId, "Character Set:", 186, 4, 84, 36},
    {radio_button, 3121, "DEC", 192, 14, 70, 10, true},
    {radio_button, 3122, "IBM", 192, 24, 70, 10},
    {check_box, 3123, "Auto Wrap", 192, 48, 76, 10},
    {check_box, 3124, "Auto Print", 192, 60, 76, 10},
    {check_box, 3125, "Print Ctrl", 192, 72, 76, 10},
    {check_box, 3126, "Bell", 192, 84, 76, 10},
    {check_box, 3127, "Local Echo", 192, 96, 76, 10},
    {default_button, 1, "Ok", 54, 138, 50, 14},
    {push_button, 8, "Reset", 112, 138, 50, 14},
    {push_button, 2, "Cancel", 170, 138, 50, 14},
};

// 320: Setup Comm.
const ControlTemplate kCommSetup[] = {
    {group_box, kNoId, "Comm Port:", 6, 4, 84, 46},
    {radio_button, 3202, "COM1", 12, 14, 70, 10, true},
    {radio_button, 3203, "COM2", 12, 24, 70, 10},
    {radio_button, 3204, "COM3", 12, 34, 70, 10},
    {group_box, kNoId, "Data Bits:", 6, 54, 84, 36},
    {radio_button, 3205, "7 Bits", 12, 64, 70, 10, true},
    {radio_button, 3206, "8 Bits", 12, 74, 70, 10},
    {group_box, kNoId, "Stop Bits:", 6, 94, 84, 36},
    {radio_button, 3208, "1 Bit", 12, 104, 70, 10, true},
    {radio_button, 3209, "2 Bits", 12, 114, 70, 10},
    {group_box, kNoId, "Parity:", 96, 4, 84, 56},
    {radio_button, 3211, "Odd", 102, 14, 70, 10, true},
    {radio_button, 3212, "Even", 102, 24, 70, 10},
    {radio_button, 3213, "Space", 102, 34, 70, 10},
    {radio_button, 3214, "None", 102, 44, 70, 10},
    {group_box, kNoId, "Flow Control:", 96, 64, 84, 46},
    {radio_button, 3216, "Software", 102, 74, 70, 10, true},
    {radio_button, 3217, "Hardware", 102, 84, 70, 10},
    {radio_button, 3218, "None", 102, 94, 70, 10},
    {group_box, kNoId, "Baud Rate:", 186, 4, 84, 76},
    {radio_button, 3220, "300", 192, 14, 70, 10, true},
    {radio_button, 3221, "1200", 192, 24, 70, 10},
    {radio_button, 3222, "2400", 192, 34, 70, 10},
    {radio_button, 3223, "4800", 192, 44, 70, 10},
    {radio_button, 3224, "9600", 192, 54, 70, 10},
    {radio_button, 3225, "19200", 192, 64, 70, 10},
    {default_button, 1, "Ok", 80, 138, 50, 14},
    {push_button, 2, "Cancel", 146, 138, 50, 14},
};

// 330: Save as.
const ControlTemplate kSaveConfig[] = {
    {text, kNoId, "Save Configuration", 8, 6, 180, 10},
    {text, kNoId, "File Name:", 8, 22, 58, 10},
    {entry, 3307, "", 70, 20, 130, 12},
    {text, kNoId, "System Name:", 8, 38, 58, 10},
    {entry, 3308, "", 70, 36, 130, 12},
    {text, kNoId, "Phone #:", 8, 54, 58, 10},
    {entry, 3309, "", 70, 52, 130, 12},
    {text, kNoId, "Answerback:", 8, 70, 58, 10},
    {entry, 3310, "", 70, 68, 130, 12},
    {text, kNoId, "Login File:", 8, 86, 58, 10},
    {entry, 3311, "", 70, 84, 130, 12},
    {default_button, 1, "Ok", 46, 106, 50, 14},
    {push_button, 2, "Cancel", 112, 106, 50, 14},
};

// 340: Open, a list of the configuration files here.
const ControlTemplate kOpenConfig[] = {
    {text, 3401, "", 8, 6, 164, 10},
    {list_box, 3402, "", 8, 20, 164, 80},
    {default_button, 1, "Open", 30, 106, 50, 14},
    {push_button, 2, "Cancel", 100, 106, 50, 14},
};

// 350: Setup Dialer.
const ControlTemplate kDialerSetup[] = {
    {text, kNoId, "Modem Init:", 8, 8, 54, 10},
    {entry, 3503, "", 66, 6, 140, 12},
    {group_box, kNoId, "Dial Method:", 8, 24, 96, 36},
    {radio_button, 3505, "Tone", 14, 34, 80, 10, true},
    {radio_button, 3506, "Pulse", 14, 44, 80, 10},
    {group_box, kNoId, "Hangup:", 110, 24, 96, 36},
    {radio_button, 3516, "Software", 116, 34, 80, 10, true},
    {radio_button, 3517, "Hardware", 116, 44, 80, 10},
    {text, kNoId, "Dial Max:", 8, 68, 54, 10},
    {entry, 3508, "", 66, 66, 36, 12},
    {text, kNoId, "Dial Wait:", 110, 68, 54, 10},
    {entry, 3510, "", 168, 66, 36, 12},
    {text, kNoId, "Dial Prefix:", 8, 84, 54, 10},
    {entry, 3512, "", 66, 82, 140, 12},
    {text, kNoId, "Dial Suffix:", 8, 100, 54, 10},
    {entry, 3514, "", 66, 98, 60, 12},
    {default_button, 1, "Ok", 50, 120, 50, 14},
    {push_button, 2, "Cancel", 114, 120, 50, 14},
};

const DialogTemplate kTemplates[] = {
    {10, "About ZEM/PM", 160, 80, kAbout},
    {250, "ZEM Screen Capture", 190, 60, kScreenCapture},
    {310, "--- ZEM Terminal Configuration ---", 276, 160, kTerminalSetup},
    {320, "--- ZEM Communications Configuration ---", 276, 160, kCommSetup},
    {330, "", 208, 128, kSaveConfig},
    {340, "", 180, 128, kOpenConfig},
    {350, "-- ZEM Dialer Setup --", 214, 142, kDialerSetup},
};

}  // namespace

const DialogTemplate* find_dialog_template(int id)
{
    auto it = std::find_if(std::begin(kTemplates), std::end(kTemplates),
                           [id](const DialogTemplate& t) { return t.id == id; });
    return it == std::end(kTemplates) ? nullptr : &*it;
}

std::span<const DialogTemplate> dialog_templates()
{
    return kTemplates;
}

}  // namespace zem
