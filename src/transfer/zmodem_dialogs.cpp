// Start in the ZMODEM dialogs: the files chosen in the file selector sent,
// or a session received into the directory in the field. The line carries
// every byte as it came while the protocol runs.
#include <string>
#include <utility>

#include "transfer/file_selector.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_line.h"
#include "transfer/transfer_start.h"
#include "transfer/zmodem.h"

namespace zem {

// A line that could not be changed has had its box; the transfer is tried
// on it as it is.
int zmodem_send_start(Hwnd dialog)
{
    lock_transfer_dialog(dialog);
    transfer_line_setup(dialog);
    const int result = zmodem_send(dialog, file_selector.file_list.c_str());
    transfer_line_restore(dialog);
    delete_file_list();
    return transfer_ended(dialog, result);
}

// A receive the host's request started asks nothing: the user did not ask
// for it, and a question that comes unasked is too easily answered Yes.
int zmodem_receive_start(Hwnd dialog)
{
    const ExistingFiles existing =
        std::exchange(zm_request_watch.requested, false) ? ExistingFiles::keep : ExistingFiles::ask;
    const std::string directory = transfer_field_text(dialog);
    lock_transfer_dialog(dialog);
    const int text = ws_query_button_checked(dialog, kFirstModeButton) ? 1 : 0;
    transfer_line_setup(dialog);
    const int result = zmodem_receive(dialog, directory.c_str(), text, existing);
    transfer_line_restore(dialog);
    return transfer_ended(dialog, result);
}

}  // namespace zem
