// The YMODEM sender: each file of the list after its block 0, then the
// empty block 0, each when the receiver asks with 'C' (or 'G' to stream).
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "transfer/file_list_read.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"

namespace zem {

namespace {

constexpr int kBlockOverhead = 5;
constexpr char kStartBytes[] = {char(kCrcRequest), char(kStreamRequest), '\0'};

// Block 0 of the file (name "" ends the batch); the block's length on the line.
int header_block(std::uint8_t* wire, const std::string& name, std::int64_t length, std::int64_t mtime)
{
    std::uint8_t data[kXmodemLongBlock] = {};
    int count = 0;
    if (!name.empty()) {
        count = std::snprintf(reinterpret_cast<char*>(data), sizeof data, "%s%c%" PRId64 " %" PRIo64, name.c_str(),
                              '\0', length, mtime);
        count = count < 0 ? 0 : std::min(count, kXmodemLongBlock - 1);
    }
    // Block 0 is NUL-filled, not padded.
    const int size = count < kXmodemShortBlock ? kXmodemShortBlock : kXmodemLongBlock;
    return xmodem_build_block(wire, 0, data, size, size);
}

// Sends block 0 when the receiver asks for it: 1 once it is taken (and the
// streaming mode known), 0 on failure, -1 after transfer_abort.
int send_header(const std::uint8_t* wire, int count, bool& streaming, int& errors)
{
    const int start = xmodem_wait_start(kStartBytes);
    if (start < 0)
        return xmodem_no_start(start);
    streaming = start == kStreamRequest;
    xmodem_drain_input();
    // A streaming receiver answers block 0 with its next 'G' alone.
    if (streaming) {
        xmodem_send_bytes(wire, count);
        return transfer.transfer_abort ? xmodem_sender_stopped() : 1;
    }
    return xmodem_send_acknowledged(wire, count, "after block 0", errors);
}

int send_one(const std::string& path, std::FILE* file)
{
    XmodemState& x = xmodem;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        xmodem_report("Not a file: %s", path.c_str());
        return xmodem_sender_failed();
    }
    ws_set_dlg_item_text(x.dialog, kFieldFileName, path.c_str());
    ws_set_dlg_item_text(x.dialog, kFieldBytes, "0");
    ws_set_dlg_item_text(x.dialog, kFieldPercent, "");
    std::uint8_t wire[kXmodemLongBlock + kBlockOverhead];
    const std::string name = std::filesystem::path(path).filename().string();
    const int count = header_block(wire, name, st.st_size, st.st_mtime);
    bool streaming = false;
    int errors = 0;
    if (const int sent = send_header(wire, count, streaming, errors); sent != 1)
        return sent;
    const int start = xmodem_wait_start(streaming ? "G" : "C");
    if (start < 0)
        return xmodem_no_start(start);
    xmodem_drain_input();
    x.xmodem_good_blocks = 0;
    XmodemSendMode mode;
    mode.long_blocks = true;
    mode.batch = true;
    mode.streaming = streaming;
    return xmodem_send_file(file, mode);
}

}  // namespace

int ymodem_send(Hwnd dialog, const char* list_name)
{
    xmodem_begin(dialog, true, false);
    std::FILE* list = list_name ? std::fopen(list_name, "rbe") : nullptr;
    if (!list) {
        xmodem_report("No file list");
        return 0;
    }
    int result = 1;
    for (std::string path; result == 1 && next_list_path(list, path);) {
        std::FILE* file = std::fopen(path.c_str(), "rbe");
        if (!file) {
            xmodem_report("fopen failed: %s", path.c_str());
            result = xmodem_sender_failed();
            break;
        }
        result = send_one(path, file);
        std::fclose(file);
    }
    std::fclose(list);
    if (result != 1)
        return result;
    std::uint8_t wire[kXmodemLongBlock + kBlockOverhead];
    const int count = header_block(wire, "", 0, 0);
    bool streaming = false;
    int errors = 0;
    return send_header(wire, count, streaming, errors);
}

}  // namespace zem
