#include "clip/screen_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "emulator/vio.h"
#include "shell/dialog_frame.h"

namespace zem {

namespace {

constexpr int kNameLimit = 31;
constexpr int kImageRow = kCols + 2;

// Writes the image over the start of the file; a longer file keeps the rest.
bool write_image(const char* name)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = true;
    for (int r = 0; r < kRows && written; ++r) {
        std::uint8_t row[kImageRow];
        vio_read_char_str(row, kCols, r, 0);
        row[kCols] = '\r';
        row[kCols + 1] = '\n';
        written = write(fd, row, sizeof row) == ssize_t(sizeof row);
    }
    return close(fd) == 0 && written;
}

void capture(Hwnd dialog)
{
    char name[kNameLimit + 1];
    if (ws_query_dlg_item_text(dialog, kCaptureFileName, name, sizeof name) == 0) {
        ws_dismiss_dlg(dialog, 0);
        return;
    }
    ws_enable_item(dialog, DID_OK, false);
    if (!write_image(name)) {
        ws_message_box(dialog, "File Not Opened", "ZEM", MB_OK | MB_WARNING);
        ws_dismiss_dlg(dialog, 0);
        return;
    }
    ws_dismiss_dlg(dialog, 1);
}

void init_dialog(Hwnd dialog)
{
    ws_set_text_limit(dialog, kCaptureFileName, kNameLimit);
    ws_set_focus(dialog, kCaptureFileName);
}

constexpr DialogHandlers kHandlers = {.init = init_dialog, .ok = capture};

}  // namespace

MResult SCRCAPTURE(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    return run_dialog_frame(kHandlers, dialog, msg, mp1, mp2);
}

}  // namespace zem
