// Kermit operations: a batch of files sent from a file list, files received,
// files asked of a server (Get), and the server told to finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/ws.h"
#include "transfer/kermit_packet.h"
#include "transfer/received_file.h"

namespace zem {

// Operation codes: the low four bits choose the operation; kKermitAndFinish
// added asks the server to finish after a successful send or get.
constexpr int kKermitSendText = 1;
constexpr int kKermitReceiveText = 2;
constexpr int kKermitSendBinary = 3;
constexpr int kKermitReceiveBinary = 4;
constexpr int kKermitGetText = 5;
constexpr int kKermitGetBinary = 6;
constexpr int kKermitFinish = 7;
constexpr int kKermitAndFinish = 0x100;

// A packet as it came in.
struct KermitPacket {
    int type = kNoPacket;
    int length = 0;
    int seq = 0;
    std::uint8_t data[kPacketBufferSize + 1] = {};
};

// What one operation keeps besides the protocol state.
struct KermitOperation {
    Hwnd dialog = kNoWindow;
    bool finish = false;  // Finish the server after a good send or get
    std::string directory;
    std::FILE* list = nullptr;
    std::string path;  // the file being sent or received
    ReceivedFile received;  // the file being received; its stream is kermit.data_file
    std::int64_t file_size = 0;  // 0: not known
    int last_percent = -1;
    // The mode the user chose; a received file's attributes may say another.
    bool binary_chosen = false;
    std::int64_t file_date = 0;  // a received file's date from its sender; 0: none
    bool discard = false;  // the receiver refused the file being sent
    bool receiving = false;  // the peer is the sender
    // A message has been shown for this failure; the end adds none.
    bool reported = false;
    KermitPacket incoming;
    // The next D packet, kept for its retries.
    std::uint8_t send_data[kPacketBufferSize] = {};
    int send_length = 0;
    // Every copy of it so far went out in answer to a clean packet of the
    // peer's, so a refusal is an answer to the last copy.
    bool may_shorten = true;
    // Packets held in a sliding window, by sequence number: as a receiver
    // the data packets that came ahead of the one awaited, as a sender those
    // sent and not yet acknowledged.
    struct WindowSlot {
        bool held = false;  // receiving: kept; sending: out, unanswered
        int tries = 0;
        // Sending: when its last copy went, in the order of all copies, and
        // until when a refusal may still be about an earlier one.
        long order = 0;
        std::uint32_t echo_until = 0;
        std::uint32_t due = 0;  // sending: when the answer to its last copy is due
        int length = 0;
        std::int64_t bytes = 0;  // sending: the file's bytes once it is in
        std::uint8_t data[kPacketBufferSize];
    };
    WindowSlot window[kSeqModulus];
    // Sending: packets out from kermit.seq on; the file has no more data;
    // clean answers in a row; a packet of this transfer had to go again.
    int window_out = 0;
    bool window_file_end = false;
    int clean_answers = 0;
    bool window_trouble = false;
    // Copies sent so far, and the latest of them the peer acknowledged.
    long sent_order = 0;
    long heard_order = 0;
    std::uint32_t window_moved_at = 0;  // when the oldest packet was last acknowledged
    // Receiving: the number last refused.
    int refused_seq = -1;
};

extern KermitOperation kermit_op;

// Runs one operation with its progress in the dialog (kNoWindow: none).
// Sends take the file list's name as the file argument; receives the target
// directory (null or empty: the current one); gets the directory and the
// file specification. Returns 1 on success, 0 on failure, -1 when stopped
// through transfer_abort.
int kermit_transfer(Hwnd dialog, int op, const char* directory, const char* file);
// Tells the server to finish: 1 when it acknowledged, else 0.
int kermit_finish();
// Shows the text in the dialog's message field and sends it to the peer as
// an error packet.
void kermit_report_error(const char* text);

}  // namespace zem
