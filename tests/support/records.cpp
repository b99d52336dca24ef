/*
 * Brings the program's global records back to their initial state between test cases, in two
 * stages. First, open files, the log, the line and child processes are shut down through the
 * handles the records still hold; then each record is assigned a freshly initialised value. The
 * order matters, since assigning first would lose the handles and pids and leave the files and
 * processes behind.
 */
#include "support/records.h"

#include <signal.h>
#include <sys/wait.h>

#include "clip/clipboard.h"
#include "clip/selection.h"
#include "comm/child_process.h"
#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/line_counters.h"
#include "comm/line_intake.h"
#include "comm/line_reconnect.h"
#include "comm/device_mem.h"
#include "comm/printer.h"
#include "comm/session_log.h"
#include "config/settings.h"
#include "config/setup_dialogs.h"
#include "config/window_title.h"
#include "dialer/autodial.h"
#include "dialer/dialer_flags.h"
#include "dialer/login_script.h"
#include "dialer/script_waits.h"
#include "emulator/history.h"
#include "emulator/host_input.h"
#include "emulator/key_translation.h"
#include "emulator/local_echo.h"
#include "emulator/parameters.h"
#include "emulator/reports.h"
#include "emulator/terminal_state.h"
#include "emulator/user_keys.h"
#include "emulator/vio.h"
#include "shell/find_dialog.h"
#include "shell/scroll_view.h"
#include "shell/status_line.h"
#include "shell/terminal_window.h"
#include "transfer/file_selector.h"
#include "transfer/kermit_transfer.h"
#include "transfer/received_file.h"
#include "transfer/text_send.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"
#include "transfer/zmodem.h"

namespace zem::test {

void reset_records()
{
    printer_close();
    for (std::FILE* file : {zm_sender.file, zm_receiver.received.file})
        if (file)
            std::fclose(file);
    kermit_close_file();
    if (kermit_op.list)
        std::fclose(kermit_op.list);
    if (session_log.log_on)
        log_stop();
    com_close();
    reconnect_stop();
    line_counters = {};
    // A case's children end with it, so none outlives it as a zombie.
    for (const ChildToReap& child : child_reaper.children) {
        // A negative pid signals the whole process group, so what the child itself started in its
        // group goes too; the next call reaches a child that leads no group of its own.
        kill(-child.pid, SIGKILL);
        kill(child.pid, SIGKILL);
        // SIGKILL can't be caught or ignored, so this blocking wait needs no time limit.
        waitpid(child.pid, nullptr, 0);
    }
    // Reaped pids can be given out again, so a later reset must not find them here.
    child_reaper = {};
    settings = {};
    term = {};
    vio = {};
    history = {};
    scroll_view = {};
    selection = {};
    find_state = {};
    host = {};
    parsed = {};
    printer = {};
    session_log = {};
    dialer = {};
    login_script = {};
    script_input = {};
    autodial = {};
    com = {};
    line_intake = {};
    mem_line = {};
    clock_state = {};
    replies = {};
    user_keys = {};
    keyboard = {};
    local_echo = {};
    terminal_window = {};
    status_line = {};
    paste = {};
    current_config = {};
    terminal_setup = {};
    comm_setup = {};
    dialer_setup = {};
    transfer = {};
    xmodem = {};
    // The loop above closed copies of the file pointers; this and the next line drop the stale
    // originals.
    zm_sender = {};
    zm_receiver = {};
    zm_request_watch = {};
    file_selector = {};
    kermit = {};
    kermit_op = {};
    received_files = {};
    transfer_dialogs = {};
    text_send = {};
}

}  // namespace zem::test
