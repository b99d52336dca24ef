// The YMODEM receiver: block 0 names each file, its length trims the
// padding and its time dates it; the empty block 0 ends the batch.
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/com_port.h"
#include "transfer/received_file.h"
#include "transfer/received_name.h"
#include "transfer/transfer_flags.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"

namespace zem {

namespace {

// Runs a YMODEM batch over the XMODEM receiver. Each round calls xmodem_take_blocks without a file
// to fetch block 0, which parse_header splits, then with a temporary that receive_file opens,
// dates and commits. A block 0 without a name ends the batch; a result other than 1 ends it early
// and goes to the caller.
struct Header {
    std::string name;  // as sent; empty at the end of the batch
    // -1 when not given: the padding of the last block then stays in the file.
    std::int64_t length = -1;
    std::int64_t mtime = 0;
};

Header parse_header(const XmodemBlock& block)
{
    Header h;
    const char* data = reinterpret_cast<const char*>(block.data);
    const std::size_t name_length = strnlen(data, std::size_t(block.length));
    h.name.assign(data, name_length);
    // Without room for a byte after the NUL there is no info. For a.txt the name takes 5 bytes and
    // the info starts at offset 6.
    if (name_length + 1 < std::size_t(block.length)) {
        const std::string info(data + name_length + 1, strnlen(data + name_length + 1, block.length - name_length - 1));
        std::int64_t length = 0, mtime = 0;
        const int got = std::sscanf(info.c_str(), "%" SCNd64 " %" SCNo64, &length, &mtime);
        // A length of 0 is a real one, an empty file, and is kept apart from -1.
        h.length = got >= 1 && length >= 0 ? length : -1;
        h.mtime = got >= 2 && mtime > 0 ? mtime : 0;
    }
    return h;
}

int refused()
{
    xmodem_cancel_twice();
    return 0;
}

// One file after its block 0, into a temporary put in place once whole.
int receive_file(const Header& h, const std::string& wanted, std::uint8_t start, bool streaming)
{
    XmodemState& x = xmodem;
    ReceivedFile received;
    if (!received_file_open(received, wanted, AtTarget::keep)) {
        xmodem_report("fopen failed: %s", wanted.c_str());
        return refused();
    }
    ws_set_dlg_item_text(x.dialog, kFieldFileName, received.target.c_str());
    ws_set_dlg_item_text(x.dialog, kFieldBytes, "0");
    ws_set_dlg_item_text(x.dialog, kFieldPercent, "");
    // Block 0 is acknowledged only now, with the file open; a failed open answers it with a cancel
    // instead.
    if (!streaming)
        com_put_char(kXmAck);
    XmodemIntake in;
    in.file = received.file;
    in.left = h.length;
    in.size = h.length > 0 ? h.length : 0;
    in.batch = true;
    in.streaming = streaming;
    const int result = xmodem_take_blocks(start, in);
    if (result != 1) {
        received_file_abandon(received);
        return result;
    }
    // Dated through the open descriptor, so before the commit. write_block has flushed the data,
    // so no later write moves the time.
    if (h.mtime != 0) {
        const timespec times[2] = {{0, UTIME_NOW}, {time_t(h.mtime), 0}};
        futimens(fileno(received.file), times);
    }
    const std::string shown = received.target;
    if (!received_file_commit(received)) {
        xmodem_report("Error on fwrite()");
        return 0;
    }
    if (received.target != shown)
        ws_set_dlg_item_text(x.dialog, kFieldFileName, received.target.c_str());
    return 1;
}

}  // namespace

int ymodem_receive(Hwnd dialog, const char* target_dir, bool streaming)
{
    // Once for the whole batch: the block count in the messages runs on from file to file.
    xmodem_begin(dialog, true, true);
    const std::uint8_t start = streaming ? kStreamRequest : kCrcRequest;
    for (;;) {
        XmodemIntake header;
        if (const int got = xmodem_take_blocks(start, header); got != 1)
            return got;
        const Header h = parse_header(header.block);
        if (h.name.empty()) {
            com_put_char(kXmAck);
            return 1;
        }
        const std::string dir = target_dir ? target_dir : "";
        if (const int got = receive_file(h, received_path(dir, received_name_in(dir, h.name)), start, streaming);
            got != 1)
            return got;
    }
}

}  // namespace zem
