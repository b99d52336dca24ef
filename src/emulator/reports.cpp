/*
 * Answers the host's questions about the terminal and selects its conformance level. The answers
 * start with the CSI prefix in replies, which set_reply_form switches between 7-bit and 8-bit, and
 * leave through send_reply, which drops them when no port is open. What is answered depends on the
 * terminal kind in settings and the cursor in term.
 */
#include "emulator/reports.h"

#include <cstdio>

#include "comm/com_port.h"
#include "config/settings.h"
#include "emulator/screen.h"
#include "emulator/sequences.h"
#include "emulator/terminal_state.h"
#include "emulator/user_keys.h"

namespace zem {

ReplyPrefixes replies;

void set_reply_form(bool seven_bit)
{
    replies.seven_bit = seven_bit;
    if (seven_bit) {
        replies.csi_prefix[0] = '\x1b';
        replies.csi_prefix[1] = '[';
        replies.ss3_prefix[0] = '\x1b';
        replies.ss3_prefix[1] = 'O';
    } else {
        replies.csi_prefix[0] = char(0x9B);
        // The prefixes are printed with %s, so in the one-byte form the second byte must end the
        // string.
        replies.csi_prefix[1] = '\0';
        replies.ss3_prefix[0] = char(0x8F);
        replies.ss3_prefix[1] = '\0';
    }
}

void send_reply(const char* text)
{
    // Without a line there is nobody to answer; the host's request came
    // from a line that has just gone.
    if (com.open_port > 0)
        com_put_string(text);
}

namespace {

// The format must hold exactly one %s, for the prefix, and the finished text must fit 31
// characters or it is cut.
void reply(const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, replies.csi_prefix);
    send_reply(text);
}

}  // namespace

void primary_device_attributes()
{
    if (settings.terminal == kVt220)
        reply("%s?62;1;2;6;8;9c");
    else
        reply("%s?1;2c");
}

void secondary_device_attributes()
{
    // Other terminal kinds stay silent.
    if (settings.terminal == kVt220)
        reply("%s>1;10;0c");
}

void device_status_report()
{
    take_private_marker(0);
    switch (param_value(0)) {
    case 15: reply("%s?10n"); break;
    case 25: reply(any_user_key_locked() ? "%s?21n" : "%s?20n"); break;
    case 26: reply("%s?27;1n"); break;
    case 5: reply("%s0n"); break;
    case 6: {
        char text[32];
        // Both numbers count from 1 and the column counts characters: row 4, cell 20 on a
        // double-width row is reported as 5;11.
        std::snprintf(text, sizeof text, "%s%d;%dR", replies.csi_prefix, term.cursor_row + 1,
                      cursor_char() + 1);
        send_reply(text);
        break;
    }
    }
}

void set_conformance_level()
{
    // A level other than 61 or 62 keeps the present form and still goes through the soft reset
    // below.
    bool seven_bit = replies.seven_bit;
    switch (param_value(0)) {
    case 61:
        settings.terminal = kVt100;
        seven_bit = true;
        break;
    case 62: {
        settings.terminal = kVt220;
        // 62 alone selects 8-bit replies, 62;1 selects 7-bit. The sequence's quote mark stays in
        // the last parameter's string, where string_value stops at it.
        int form = parsed.param_count > 1 ? param_value(1) : 0;
        if (form == 1)
            seven_bit = true;
        else if (form == 0 || form == 2)
            seven_bit = false;
        break;
    }
    }
    set_reply_form(seven_bit);
    reset_terminal(false);
}

void send_answerback()
{
    if (settings.answerback[0] != '\0' && com.open_port > 0)
        send_caret_string(settings.answerback);
}

}  // namespace zem
