// The Start handlers of the transfer dialogs, one for each protocol and
// direction, and the steps they share. Each returns the dialog's result: 1
// after a transfer that ran to an end and its result box, 0 after the
// user's abort or when it could not begin.
#pragma once

#include <string>

#include "shell/ws.h"

namespace zem {

// The text of the file name field, whole.
std::string transfer_field_text(Hwnd dialog);
// Nothing the user could change while the protocol runs, and Cancel at hand.
void lock_transfer_dialog(Hwnd dialog);
// Keeps the protocol's result; a user's abort ends the dialog quietly,
// anything else after the result box.
int transfer_ended(Hwnd dialog, int result);

int xmodem_send_start(Hwnd dialog);
int xmodem_receive_start(Hwnd dialog);
int zmodem_send_start(Hwnd dialog);
int zmodem_receive_start(Hwnd dialog);
// Send Text File: its fields as the configuration holds them, and Start.
void text_send_init(Hwnd dialog);
int text_send_start(Hwnd dialog);
int ymodem_send_start(Hwnd dialog);
int ymodem_receive_start(Hwnd dialog);

}  // namespace zem
