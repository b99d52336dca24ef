// ZMODEM transfers: a batch of files sent from a file list, a session of
// files received into a directory, and the request a host's sender starts
// with, as seen in the terminal's input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/ws.h"
#include "transfer/received_file.h"
#include "transfer/zmodem_frame.h"

namespace zem {

// ZFILE options (ZF0 conversion, ZF1 management).
constexpr std::uint8_t ZCBIN = 1;
constexpr std::uint8_t ZCNL = 2;
constexpr std::uint8_t ZCRESUM = 3;
constexpr std::uint8_t ZMAPND = 3;
constexpr std::uint8_t ZMCLOB = 4;
constexpr std::uint8_t ZMPROT = 7;
constexpr std::uint8_t ZMMASK = 0x1F;
constexpr std::uint8_t ZCACK1 = 1;

// The stdio buffer of the file being sent or received: large reads and
// writes at a line's speed.
constexpr std::size_t kZmFileBuffer = std::size_t(1) << 16;

struct ZmSender {
    ZmSession zs;
    std::uint32_t tx_pos = 0;
    // What the receiver has said it holds, and the acknowledgement asked
    // for and not had yet: since when, and when to ask again.
    std::uint32_t acked_pos = 0;
    bool ack_wanted = false;
    std::uint32_t asked_at = 0;
    std::uint32_t ask_due = 0;
    std::uint32_t sync_pos = 0;
    std::uint32_t block_pos = 0;
    int block_len = -1;
    bool resend_block = false;
    // The subpacket length: shortened after each resend asked for, grown
    // again towards the longest after a run of subpackets without one.
    int subpacket_len = 128;
    int subpacket_longest = 128;
    int good_run = 0;
    // Answers in a row that came damaged, and the bytes sent when the last
    // good one came.
    int damaged = 0;
    std::uint64_t sent_at_answer = 0;
    int rx_buffer_len = 16384;
    int junk_count = 0;
    int window_left = 0;
    int files_left = 0;
    std::int64_t bytes_left = 0;
    int files_opened = 0;
    std::int64_t file_size = 0;
    int last_percent = 0;
    std::FILE* file = nullptr;
    char file_buffer[kZmFileBuffer] = {};
    std::string current_name;
    std::uint8_t buffer[kZmSubpacketMax] = {};
    bool aborted = false;
    // The listed files that were not sent: could not be opened or read, or
    // the receiver skipped them.
    std::vector<std::string> not_sent;
};

// What a receive does with a file offered under a name that is taken: the
// user who started it is asked, one the host's request started keeps the
// file there and stores the new one under a free name.
enum class ExistingFiles { ask, keep };

struct ZmReceiver {
    ZmSession zs;
    std::string target_dir;
    ExistingFiles existing = ExistingFiles::ask;
    bool text_flag = false;
    int header_type = ZRINIT;
    std::uint8_t conv_option = 0;
    std::uint8_t manage_option = 0;
    std::uint8_t attention[32] = {};
    int attention_length = 0;  // empty at program start
    ReceivedFile received;
    char file_buffer[kZmFileBuffer] = {};
    bool text_mode = false;
    std::int64_t subs_held = 0;  // SUBs of a text file not written yet
    std::int64_t file_length = 0;
    std::int64_t file_mtime = 0;
    unsigned file_mode = 0;
    std::uint32_t file_pos = 0;
    std::int64_t bytes_written = 0;
    std::int64_t bytes_taken = 0;
    int blocks_written = 0;
    int last_percent = 0;
    int zcompl_count = 0;
    bool aborted = false;
    bool write_failed = false;
    std::uint8_t buffer[kZmReceiveMax] = {};
    // Names of the files offered and refused in this session.
    std::vector<std::string> skipped;
};

extern ZmSender zm_sender;
extern ZmReceiver zm_receiver;

// Sends the files named in the list, progress in the dialog (kNoWindow:
// none). 1 when the list was worked through and the session closed, 0 on
// failure, -1 when stopped through transfer_abort.
int zmodem_send(Hwnd dialog, const char* list_name);
// Receives a session into the directory (empty: the current one); text set
// converts files the sender does not mark binary. 1 when the session ended
// normally, 0 on failure, -1 when stopped through transfer_abort.
int zmodem_receive(Hwnd dialog, const char* target_dir, int text, ExistingFiles existing = ExistingFiles::ask);

// What the terminal has seen of a ZMODEM request in the host's output, kept
// from one block to the next.
struct ZmRequestWatch {
    int matched = 0;
    // The last bytes looked at completed a request: the receive that
    // follows is the host's doing, not the user's.
    bool requested = false;
};

extern ZmRequestWatch zm_request_watch;

// The length of a sender's request ("**", ZDLE, "B00").
constexpr int kZmRequestLength = 6;

// Where in the bytes a sender's request is complete: the count of bytes up
// to and with its last one, also when it began in an earlier block; 0 when
// the bytes complete none. The watch stops at the first request.
// Sets `requested` to whether they completed one.
int zmodem_request_end(const std::uint8_t* bytes, int count);

}  // namespace zem
