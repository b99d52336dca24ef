// YMODEM: XMODEM in batches. Each file goes after a block 0 holding its
// name, NUL, its length in decimal, a space and its modification time in
// octal; an empty block 0 ends the batch. CRC-16 always; a receiver that
// starts with 'G' in place of 'C' asks for YMODEM-g, sent without ACKs.
#pragma once

#include "shell/ws.h"

namespace zem {

// Sends the files the list names (one path a line). 1 when the receiver
// took them all and the end of the batch, 0 on failure, -1 after
// transfer_abort.
int ymodem_send(Hwnd dialog, const char* list_name);

// Receives a batch into the directory ("" for here), asking for YMODEM-g
// when streaming. A name that is taken already gets the first free
// collision name: a streamed batch cannot wait for a question. 1 once the
// batch ended, 0 on failure, -1 after transfer_abort.
int ymodem_receive(Hwnd dialog, const char* target_dir, bool streaming);

}  // namespace zem
