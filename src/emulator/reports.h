// What the terminal tells the host: identification, status reports, and the
// 7-bit or 8-bit introducers of its replies and keys.
#pragma once

namespace zem {

struct ReplyPrefixes {
    char csi_prefix[3] = "\x1b[";
    char ss3_prefix[3] = "\x1bO";
    bool seven_bit = false;  // the form chosen last
};

extern ReplyPrefixes replies;

// Sets both prefixes to the 7-bit or the 8-bit form.
void set_reply_form(bool seven_bit);
// Writes a reply to the line, when one is open.
void send_reply(const char* text);

// DA (ESC [ c) and DECID (ESC Z).
void primary_device_attributes();
void secondary_device_attributes();
// DSR (ESC [ ... n).
void device_status_report();
// DECSCL (ESC [ ... " p).
void set_conformance_level();
// ENQ.
void send_answerback();

}  // namespace zem
