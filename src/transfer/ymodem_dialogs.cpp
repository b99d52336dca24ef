// Start in the YMODEM dialogs: the files chosen in the file selector sent,
// or a batch received into the directory in the field, as YMODEM or
// YMODEM-g as the mode buttons say.
#include <string>

#include "transfer/file_selector.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_line.h"
#include "transfer/transfer_start.h"
#include "transfer/ymodem.h"

namespace zem {

// A line that could not be changed has had its box; the transfer is tried
// on it as it is.
int ymodem_send_start(Hwnd dialog)
{
    lock_transfer_dialog(dialog);
    transfer_line_setup(dialog);
    const int result = ymodem_send(dialog, file_selector.file_list.c_str());
    transfer_line_restore(dialog);
    delete_file_list();
    return transfer_ended(dialog, result);
}

int ymodem_receive_start(Hwnd dialog)
{
    const std::string directory = transfer_field_text(dialog);
    lock_transfer_dialog(dialog);
    transfer_line_setup(dialog);
    const int result = ymodem_receive(dialog, directory.c_str(), transfer_dialogs.ymodem_streaming != 0);
    transfer_line_restore(dialog);
    return transfer_ended(dialog, result);
}

}  // namespace zem
