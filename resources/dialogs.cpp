/*
 * Holds the layouts of the dialogs as constant tables and hands them out by id or as one list.
 * Each array gives one dialog's controls, and kTemplates joins that array to the dialog's id,
 * title and size. Both functions at the end read kTemplates alone, so a layout can be reached only
 * through its row there. The transfer dialogs use the same control id for the same field, 2103 for
 * the file name entry for instance, so renumbering a control in one of them breaks that agreement.
 * All of it is const with static storage, so pointers and spans into it stay valid after the call.
 */
#include <algorithm>

#include "resources/resources.h"

namespace zem {

namespace {

using enum ControlKind;

// 10: About.
const ControlTemplate kAbout[] = {
    {text, kNoId, "D O V", 10, 8, 140, 10},
    {text, kNoId, "VT220 Terminal Emulator", 10, 22, 140, 10},
    {text, kNoId, "Version " ZEM_VERSION, 10, 36, 140, 10},
    {default_button, 1, "Ok", 55, 56, 50, 14},
};

// 200: the file selector. The directory listed above its subdirectories and
// the files the mask picks; the chosen files, as full paths, on the right.
const ControlTemplate kFileSelector[] = {
    {text, 2001, "", 8, 6, 284, 10},
    {text, kNoId, "Directories:", 8, 20, 90, 10},
    {list_box, 2004, "", 8, 30, 90, 80},
    {text, kNoId, "Files:", 104, 20, 90, 10},
    {list_box, 2005, "", 104, 30, 90, 80},
    {list_box, 2008, "", 200, 30, 92, 80},
    {push_button, 2007, "View", 8, 116, 56, 14},
    {push_button, 2006, "Add", 104, 116, 56, 14},
    {text, kNoId, "Mask:", 8, 138, 28, 10},
    {entry, 2003, "", 38, 136, 60, 14},
    {default_button, 1, "Ok", 176, 136, 56, 14},
    {push_button, 2, "Cancel", 236, 136, 56, 14},
};

// 210, 211, 212: Kermit send, receive and get. The progress fields the
// protocol writes (a received file's percentage from the sender's length),
// the mode, and Finish where the server may be told to end.
const ControlTemplate kKermitSend[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {group_box, kNoId, "Transfer Mode:", 8, 86, 124, 30},
    {radio_button, 2111, "Text", 14, 98, 54, 12, true},
    {radio_button, 2112, "Binary", 72, 98, 54, 12},
    {check_box, 2115, "Finish", 144, 98, 60, 12},
    {default_button, 1, "Start", 64, 124, 56, 14},
    {push_button, 2, "Cancel", 144, 124, 56, 14},
};

// Rows and ids match kKermitSend but for check box 2115, which is absent, so code serving both
// dialogs cannot count on finding that control. Leaving it out frees no row: in the send layout it
// lies at 98 to 110, beside the mode frame that runs from 86 to 116, so both dialogs keep the
// height of 146. The radio group begins at 2111, whose last value is true; 2112 leaves the flag at
// its default of false and so joins that group.
const ControlTemplate kKermitReceive[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {group_box, kNoId, "Transfer Mode:", 8, 86, 124, 30},
    {radio_button, 2111, "Text", 14, 98, 54, 12, true},
    {radio_button, 2112, "Binary", 72, 98, 54, 12},
    {default_button, 1, "Start", 64, 124, 56, 14},
    {push_button, 2, "Cancel", 144, 124, 56, 14},
};

// Control for control the same as kKermitSend, and its row in kTemplates has the same title and
// size too, so only the dialog id, 212 against 210, tells the two apart. They are separate arrays
// all the same: a change to a shared row has to be made in each of them, and in kKermitReceive, to
// keep the three aligned. The labels carry kNoId, so a search by that id cannot single one out;
// the fields beside them have ids of their own.
const ControlTemplate kKermitGet[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {group_box, kNoId, "Transfer Mode:", 8, 86, 124, 30},
    {radio_button, 2111, "Text", 14, 98, 54, 12, true},
    {radio_button, 2112, "Binary", 72, 98, 54, 12},
    {check_box, 2115, "Finish", 144, 98, 60, 12},
    {default_button, 1, "Start", 64, 124, 56, 14},
    {push_button, 2, "Cancel", 144, 124, 56, 14},
};

// 220, 221: XMODEM send and receive. The field names the one local file;
// the mode buttons choose the block size to send and the error check asked
// for when receiving.
const ControlTemplate kXmodemSend[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {group_box, kNoId, "Block Size:", 8, 86, 124, 30},
    {radio_button, 2111, "Small", 14, 98, 54, 12, true},
    {radio_button, 2112, "Large", 72, 98, 54, 12},
    {default_button, 1, "Start", 64, 124, 56, 14},
    {push_button, 2, "Cancel", 144, 124, 56, 14},
};

// There is no percentage row here, hence no control 2107, and what follows moves up by the 12
// units it took: the message from 62 to 50, the frame from 86 to 74, the buttons from 124 to 112.
// The height in kTemplates drops with them, from 146 to 134. The second radio button starts at 82
// instead of 72 because "Checksum" is given 64 units and ends at 14 + 64 = 78; "CRC" then ends at
// 82 + 44 = 126, inside the frame's right edge at 8 + 124 = 132.
const ControlTemplate kXmodemReceive[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "Message:", 8, 50, 52, 10},
    {text, 2109, "", 62, 50, 194, 10},
    {text, 2113, "", 8, 62, 248, 10},
    {group_box, kNoId, "Error-checking:", 8, 74, 124, 30},
    {radio_button, 2111, "Checksum", 14, 86, 64, 12, true},
    {radio_button, 2112, "CRC", 82, 86, 44, 12},
    {default_button, 1, "Start", 64, 112, 56, 14},
    {push_button, 2, "Cancel", 144, 112, 56, 14},
};

// 240, 241: ZMODEM send and receive. The sender takes its files from the
// file selector and has no mode; the receiver's field is the directory.
const ControlTemplate kZmodemSend[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {default_button, 1, "Start", 64, 90, 56, 14},
    {push_button, 2, "Cancel", 144, 90, 56, 14},
};

// Like kXmodemReceive this layout lacks control 2107 and is 134 high, with the rows below the byte
// count at the same heights. Ids 2111 and 2112 are reused for another choice, though: here they
// mean text and binary, there checksum and CRC, so the state of 2111 can be read only together
// with the dialog id. Positions count from the dialog's corner and not from the frame's, so moving
// the frame means moving both radio buttons by the same amount.
const ControlTemplate kZmodemReceive[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "Message:", 8, 50, 52, 10},
    {text, 2109, "", 62, 50, 194, 10},
    {text, 2113, "", 8, 62, 248, 10},
    {group_box, kNoId, "Transfer Mode:", 8, 74, 124, 30},
    {radio_button, 2111, "Text", 14, 86, 54, 12, true},
    {radio_button, 2112, "Binary", 72, 86, 54, 12},
    {default_button, 1, "Start", 64, 112, 56, 14},
    {push_button, 2, "Cancel", 144, 112, 56, 14},
};

// 270: Send Text File. The file whose lines are typed, the line being
// typed, the pauses after each character and line, and the echo awaited.
const ControlTemplate kTextSend[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 66, 10},
    {text, kNoId, "Line:", 132, 38, 40, 10},
    {text, 2117, "", 174, 38, 82, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {group_box, kNoId, "Delays (ms):", 8, 86, 160, 30},
    {text, kNoId, "Char:", 14, 100, 26, 10},
    {entry, 2121, "", 42, 98, 40, 12},
    {text, kNoId, "Line:", 88, 100, 26, 10},
    {entry, 2123, "", 116, 98, 40, 12},
    {check_box, 2125, "Wait for Echo", 176, 98, 80, 12},
    {default_button, 1, "Start", 64, 124, 56, 14},
    {push_button, 2, "Cancel", 144, 124, 56, 14},
};

// 230, 231: YMODEM send and receive. The sender takes its files from the
// file selector; the receiver's field is the directory, its mode buttons
// ask for YMODEM or the streamed YMODEM-g.
const ControlTemplate kYmodemSend[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {default_button, 1, "Start", 64, 90, 56, 14},
    {push_button, 2, "Cancel", 144, 90, 56, 14},
};

// Unlike the XMODEM and ZMODEM receive layouts this one keeps the percentage field 2107, so its
// lower rows stay where the Kermit dialogs have them and the height is 146. "Ymodem-g" is given 58
// units where the second button of the Kermit dialogs has 54; it ends at 72 + 58 = 130, two units
// inside the frame's edge at 132, so a wider label needs a wider frame. The send layout above has
// neither frame nor radio buttons, so 2111 and 2112 exist in the receive dialog only.
const ControlTemplate kYmodemReceive[] = {
    {text, 2101, "", 8, 6, 248, 10},
    {text, kNoId, "File Name:", 8, 22, 52, 10},
    {entry, 2103, "", 62, 20, 194, 14},
    {text, kNoId, "Bytes:", 8, 38, 52, 10},
    {text, 2105, "", 62, 38, 194, 10},
    {text, kNoId, "% Comp:", 8, 50, 52, 10},
    {text, 2107, "", 62, 50, 194, 10},
    {text, kNoId, "Message:", 8, 62, 52, 10},
    {text, 2109, "", 62, 62, 194, 10},
    {text, 2113, "", 8, 74, 248, 10},
    {group_box, kNoId, "Mode:", 8, 86, 124, 30},
    {radio_button, 2111, "Ymodem", 14, 98, 54, 12, true},
    {radio_button, 2112, "Ymodem-g", 72, 98, 58, 12},
    {default_button, 1, "Start", 64, 124, 56, 14},
    {push_button, 2, "Cancel", 144, 124, 56, 14},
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
    {group_box, kNoId, "Compatibility:", 6, 4, 84, 52},
    {radio_button, 3102, "VT200", 12, 16, 72, 12, true},
    {radio_button, 3103, "VT100", 12, 28, 72, 12},
    {radio_button, 3104, "VT52", 12, 40, 72, 12},
    {group_box, kNoId, "Keypad:", 6, 60, 84, 40},
    {radio_button, 3106, "Application", 12, 72, 72, 12, true},
    {radio_button, 3107, "Numeric", 12, 84, 72, 12},
    {group_box, kNoId, "Cursor Keys:", 6, 104, 84, 40},
    {radio_button, 3109, "Application", 12, 116, 72, 12, true},
    {radio_button, 3110, "Normal", 12, 128, 72, 12},
    {group_box, kNoId, "Editing Keys:", 6, 148, 84, 40},
    {radio_button, 3129, "By Name", 12, 160, 72, 12, true},
    {radio_button, 3130, "By Position", 12, 172, 72, 12},
    {group_box, kNoId, "Enter Key:", 96, 4, 84, 40},
    {radio_button, 3112, "Return", 102, 16, 72, 12, true},
    {radio_button, 3113, "Linefeed", 102, 28, 72, 12},
    {group_box, kNoId, "Backsp Key:", 96, 48, 84, 40},
    {radio_button, 3115, "DEL", 102, 60, 72, 12, true},
    {radio_button, 3116, "BS", 102, 72, 72, 12},
    {group_box, kNoId, "Screen:", 96, 92, 84, 40},
    {radio_button, 3118, "Normal", 102, 104, 72, 12, true},
    {radio_button, 3119, "Inverse", 102, 116, 72, 12},
    {group_box, kNoId, "Character Set:", 186, 4, 84, 52},
    {radio_button, 3121, "DEC", 192, 16, 72, 12, true},
    {radio_button, 3122, "IBM", 192, 28, 72, 12},
    {radio_button, 3128, "UTF-8", 192, 40, 72, 12},
    {check_box, 3123, "Auto Wrap", 192, 64, 76, 12},
    {check_box, 3124, "Auto Print", 192, 76, 76, 12},
    {check_box, 3125, "Print Ctrl", 192, 88, 76, 12},
    {check_box, 3126, "Bell", 192, 100, 76, 12},
    {check_box, 3127, "Local Echo", 192, 112, 76, 12},
    {text, kNoId, "Scrollback Lines:", 96, 140, 84, 10},
    {entry, 3131, "", 96, 152, 60, 14},
    {check_box, 3132, "Log Timestamps", 186, 124, 88, 12},
    {default_button, 1, "Ok", 46, 196, 56, 14},
    {push_button, 8, "Reset", 110, 196, 56, 14},
    {push_button, 2, "Cancel", 174, 196, 56, 14},
};

// 320: Setup Comm.
const ControlTemplate kCommSetup[] = {
    {group_box, kNoId, "Comm Port:", 6, 4, 84, 52},
    {radio_button, 3202, "COM1", 12, 16, 72, 12, true},
    {radio_button, 3203, "COM2", 12, 28, 72, 12},
    {radio_button, 3204, "COM3", 12, 40, 72, 12},
    {group_box, kNoId, "Data Bits:", 6, 60, 84, 40},
    {radio_button, 3205, "7 Bits", 12, 72, 72, 12, true},
    {radio_button, 3206, "8 Bits", 12, 84, 72, 12},
    {group_box, kNoId, "Stop Bits:", 6, 104, 84, 40},
    {radio_button, 3208, "1 Bit", 12, 116, 72, 12, true},
    {radio_button, 3209, "2 Bits", 12, 128, 72, 12},
    {group_box, kNoId, "Parity:", 96, 4, 84, 64},
    {radio_button, 3211, "Odd", 102, 16, 72, 12, true},
    {radio_button, 3212, "Even", 102, 28, 72, 12},
    {radio_button, 3213, "Space", 102, 40, 72, 12},
    {radio_button, 3214, "None", 102, 52, 72, 12},
    {group_box, kNoId, "Flow Control:", 96, 72, 84, 52},
    {radio_button, 3216, "Software", 102, 84, 72, 12, true},
    {radio_button, 3217, "Hardware", 102, 96, 72, 12},
    {radio_button, 3218, "None", 102, 108, 72, 12},
    {group_box, kNoId, "Baud Rate:", 186, 4, 136, 100},
    {radio_button, 3220, "300", 192, 16, 60, 12, true},
    {radio_button, 3221, "1200", 192, 28, 60, 12},
    {radio_button, 3222, "2400", 192, 40, 60, 12},
    {radio_button, 3223, "4800", 192, 52, 60, 12},
    {radio_button, 3224, "9600", 192, 64, 60, 12},
    {radio_button, 3225, "19200", 192, 76, 60, 12},
    {radio_button, 3226, "38400", 192, 88, 60, 12},
    {radio_button, 3227, "57600", 256, 16, 60, 12},
    {radio_button, 3228, "115200", 256, 28, 60, 12},
    {radio_button, 3229, "230400", 256, 40, 60, 12},
    {radio_button, 3230, "460800", 256, 52, 60, 12},
    {radio_button, 3231, "921600", 256, 64, 60, 12},
    {radio_button, 3232, "Other", 256, 76, 60, 12},
    {check_box, 3234, "Reconnect", 192, 112, 76, 12},
    {text, kNoId, "Leads to:", 6, 152, 44, 10},
    {entry, 3240, "", 52, 150, 270, 14},
    {default_button, 1, "Ok", 103, 172, 56, 14},
    {push_button, 2, "Cancel", 169, 172, 56, 14},
};

// 330: Save as.
const ControlTemplate kSaveConfig[] = {
    {text, kNoId, "Save Configuration", 8, 6, 192, 10},
    {text, kNoId, "File Name:", 8, 24, 62, 10},
    {entry, 3307, "", 74, 22, 126, 14},
    {text, kNoId, "System Name:", 8, 42, 62, 10},
    {entry, 3308, "", 74, 40, 126, 14},
    {text, kNoId, "Phone #:", 8, 60, 62, 10},
    {entry, 3309, "", 74, 58, 126, 14},
    {text, kNoId, "Answerback:", 8, 78, 62, 10},
    {entry, 3310, "", 74, 76, 126, 14},
    {text, kNoId, "Login File:", 8, 96, 62, 10},
    {entry, 3311, "", 74, 94, 126, 14},
    {default_button, 1, "Ok", 43, 116, 56, 14},
    {push_button, 2, "Cancel", 109, 116, 56, 14},
};

// 340: Open, a list of the configuration files here.
const ControlTemplate kOpenConfig[] = {
    {text, 3401, "", 8, 6, 204, 10},
    {list_box, 3402, "", 8, 20, 204, 80},
    {default_button, 1, "Open", 49, 108, 56, 14},
    {push_button, 2, "Cancel", 115, 108, 56, 14},
};

// 350: Setup Dialer.
const ControlTemplate kDialerSetup[] = {
    {text, kNoId, "Modem Init:", 8, 8, 54, 10},
    {entry, 3503, "", 66, 6, 140, 14},
    {group_box, kNoId, "Dial Method:", 8, 26, 96, 40},
    {radio_button, 3505, "Tone", 14, 38, 80, 12, true},
    {radio_button, 3506, "Pulse", 14, 50, 80, 12},
    {group_box, kNoId, "Hangup:", 110, 26, 96, 40},
    {radio_button, 3516, "Software", 116, 38, 80, 12, true},
    {radio_button, 3517, "Hardware", 116, 50, 80, 12},
    {text, kNoId, "Dial Max:", 8, 74, 54, 10},
    {entry, 3508, "", 66, 72, 36, 14},
    {text, kNoId, "Dial Wait:", 110, 74, 54, 10},
    {entry, 3510, "", 168, 72, 36, 14},
    {text, kNoId, "Dial Prefix:", 8, 92, 54, 10},
    {entry, 3512, "", 66, 90, 140, 14},
    {text, kNoId, "Dial Suffix:", 8, 110, 54, 10},
    {entry, 3514, "", 66, 108, 60, 14},
    {default_button, 1, "Ok", 46, 130, 56, 14},
    {push_button, 2, "Cancel", 112, 130, 56, 14},
};

// 260: Edit Find, through the history and the screen.
const ControlTemplate kFind[] = {
    {text, kNoId, "Find:", 8, 10, 30, 10},
    {entry, 2601, "", 40, 8, 160, 14},
    {default_button, 2602, "Next", 8, 30, 56, 14},
    {push_button, 2603, "Previous", 76, 30, 56, 14},
    {push_button, 2, "Close", 144, 30, 56, 14},
};

// 410: the dialer, the number to call and the progress of the call.
const ControlTemplate kAutodial[] = {
    {text, kNoId, "Connect to:", 8, 10, 52, 10},
    {entry, 4103, "", 62, 8, 120, 14},
    {text, 4104, "", 8, 30, 174, 10},
    {default_button, 1, "Go", 34, 50, 56, 14},
    {push_button, 2, "Cancel", 100, 50, 56, 14},
};

// Each row is id, title, width, height and controls. The size is written by hand, not worked out
// from the controls, so a layout that grows needs its row changed as well. For 210 the buttons end
// at 124 + 14 = 138, and 8 units of margin make 146; the widest fields end at 62 + 194 = 256, and
// 8 more make 264. The span takes its length from the array, so an added control needs no count
// here. Ids must stay unique, since a lookup stops at the first match. Rows 330 and 340 have an
// empty title.
const DialogTemplate kTemplates[] = {
    {10, "About ZEM/PM", 160, 80, kAbout},
    {200, "Select Files", 300, 158, kFileSelector},
    {210, "Kermit", 264, 146, kKermitSend},
    {211, "Kermit", 264, 146, kKermitReceive},
    {212, "Kermit", 264, 146, kKermitGet},
    {220, "Xmodem", 264, 146, kXmodemSend},
    {221, "Xmodem", 264, 134, kXmodemReceive},
    {230, "Ymodem", 264, 112, kYmodemSend},
    {231, "Ymodem", 264, 146, kYmodemReceive},
    {240, "Zmodem", 264, 112, kZmodemSend},
    {241, "Zmodem", 264, 134, kZmodemReceive},
    {250, "ZEM Screen Capture", 190, 60, kScreenCapture},
    {260, "Find", 208, 52, kFind},
    {270, "Send Text File", 264, 146, kTextSend},
    {310, "--- ZEM Terminal Configuration ---", 276, 218, kTerminalSetup},
    {320, "--- ZEM Communications Configuration ---", 328, 194, kCommSetup},
    {330, "", 208, 138, kSaveConfig},
    {340, "", 220, 130, kOpenConfig},
    {350, "-- ZEM Dialer Setup --", 214, 152, kDialerSetup},
    {410, "-- ZEM Dialer --", 190, 72, kAutodial},
};

}  // namespace

// Looks the id up in kTemplates from the top. For 221 it passes 10, 200, 210, 211, 212 and 220 and
// returns the seventh row; for 213 it runs through the whole table and returns nullptr, so a
// caller must test the result before using it. The pointer leads into the table itself: nothing is
// allocated, the caller has nothing to free, and two calls with the same id give the same address.
const DialogTemplate* find_dialog_template(int id)
{
    // A plain linear search, at most twenty comparisons. The rows happen to stand in rising order
    // of id, but nothing here relies on that, so a new row may go anywhere in the table.
    auto it = std::find_if(std::begin(kTemplates), std::end(kTemplates),
                           [id](const DialogTemplate& t) { return t.id == id; });
    // The end position is one past the last row and must not be dereferenced, so it is tested
    // first and turned into nullptr.
    return it == std::end(kTemplates) ? nullptr : &*it;
}

// Gives the whole table, in its own order, to a caller that wants to go through every dialog
// without knowing the ids. The rows are the same objects find_dialog_template points to, so a row
// added to kTemplates shows up in both.
std::span<const DialogTemplate> dialog_templates()
{
    // The array converts to a span that carries its length, so no row is copied and no count has
    // to be kept in step.
    return kTemplates;
}

}  // namespace zem
