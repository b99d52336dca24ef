#include "clip/screen_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "emulator/unicode_cells.h"
#include "emulator/vio.h"
#include "shell/dialog_frame.h"

namespace zem {

namespace {

constexpr int kNameLimit = 31;

enum class Target { fresh, replace, kept };

// A new file, a file the user has agreed to replace, or one the user keeps.
// A link at the name is never followed: creating a new file there fails.
Target choose_target(Hwnd dialog, const char* name)
{
    struct stat st;
    if (lstat(name, &st) != 0 || S_ISLNK(st.st_mode))
        return Target::fresh;
    if (S_ISREG(st.st_mode) &&
        ws_message_box(dialog, "OK to Overwrite Existing File?", "ZEM", MB_YESNO | MB_ICONQUESTION) != MBID_YES)
        return Target::kept;
    return Target::replace;
}

// Writes the image over the start of the file; a longer file keeps the rest.
bool write_image(const char* name, Target target)
{
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (target == Target::fresh ? O_CREAT | O_EXCL : 0);
    int fd = open(name, flags, 0666);
    if (fd < 0)
        return false;
    // The rows as the host's text at the screen's width: code page 437
    // bytes, or UTF-8 when that is what the host writes.
    const int width = vio.cols;
    std::string image;
    for (int r = 0; r < kRows; ++r) {
        if (settings.charset == kCharsetUtf8) {
            for (int c = 0; c < width; ++c)
                append_cell_utf8(image, vio_cell(r, c));
        } else {
            std::uint8_t row[kCols];
            vio_read_char_str(row, width, r, 0);
            image.append(reinterpret_cast<const char*>(row), std::size_t(width));
        }
        image += "\r\n";
    }
    const bool written = write(fd, image.data(), image.size()) == ssize_t(image.size());
    return close(fd) == 0 && written;
}

void capture(Hwnd dialog)
{
    char name[kNameLimit + 1];
    if (ws_query_dlg_item_text(dialog, kCaptureFileName, name, sizeof name) == 0) {
        ws_dismiss_dlg(dialog, 0);
        return;
    }
    const Target target = choose_target(dialog, name);
    if (target == Target::kept) {
        ws_dismiss_dlg(dialog, 0);
        return;
    }
    ws_enable_item(dialog, DID_OK, false);
    if (!write_image(name, target)) {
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
