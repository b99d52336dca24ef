#include "support/records.h"

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "config/window_title.h"
#include "dialer/dialer_flags.h"
#include "emulator/host_input.h"
#include "emulator/key_translation.h"
#include "emulator/parameters.h"
#include "emulator/reports.h"
#include "emulator/terminal_state.h"
#include "emulator/user_keys.h"
#include "emulator/vio.h"
#include "shell/terminal_window.h"
#include "transfer/file_selector.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"
#include "transfer/zmodem.h"

namespace zem::test {

void reset_records()
{
    printer_close();
    for (std::FILE* file : {zm_sender.file, zm_receiver.file})
        if (file)
            std::fclose(file);
    kermit_close_file();
    if (kermit_op.list)
        std::fclose(kermit_op.list);
    if (session_log.log_on)
        log_stop();
    com_close();
    settings = {};
    term = {};
    vio = {};
    host = {};
    parsed = {};
    printer = {};
    session_log = {};
    dialer = {};
    com = {};
    mem_line = {};
    clock_state = {};
    replies = {};
    user_keys = {};
    keyboard = {};
    terminal_window = {};
    current_config = {};
    terminal_setup = {};
    comm_setup = {};
    dialer_setup = {};
    transfer = {};
    xmodem = {};
    zm_sender = {};
    zm_receiver = {};
    zm_request_watch = {};
    file_selector = {};
    kermit = {};
    kermit_op = {};
}

}  // namespace zem::test
