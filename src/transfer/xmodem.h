// XMODEM: one file each way, 128-byte blocks with a checksum or CRC-16, and
// 1024-byte blocks; and YMODEM, its batch form, on the same block code.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shell/ws.h"

namespace zem {

constexpr std::uint8_t kXmSoh = 0x01;
constexpr std::uint8_t kXmStx = 0x02;
constexpr std::uint8_t kXmEot = 0x04;
constexpr std::uint8_t kXmAck = 0x06;
constexpr std::uint8_t kXmNak = 0x15;
constexpr std::uint8_t kXmCan = 0x18;
constexpr std::uint8_t kCrcRequest = 'C';
constexpr std::uint8_t kStreamRequest = 'G';  // YMODEM-g: CRC-16, no ACKs

constexpr int kXmodemCrc = 0x04;  // mode bit of xmodem_receive: CRC-16
constexpr int kXmodemShortBlock = 128;
constexpr int kXmodemLongBlock = 1024;

// xmodem_read_byte results besides a byte.
constexpr int kXmTimeout = -1;
// The line went away, or the far end fell silent (reported, and told with
// CAN CAN): the transfer is over.
constexpr int kXmGone = -2;
constexpr int kXmCancelled = -3;  // CAN CAN while the sender waits for its start

// A far end that has sent nothing for this long is taken for dead, whatever
// the wait in progress; for a streamed send, the line taking the blocks
// stands for the receiver's word.
constexpr std::uint32_t kXmSilenceMs = 60000;

struct XmodemState {
    bool xmodem_crc_mode = false;  // kept from one transfer to the next
    Hwnd dialog = kNoWindow;
    const char* far_end = "Sender";  // who a silence or a CAN is put down to
    std::uint32_t heard_at = 0;      // the far end's last sign of life
    bool stalled = false;            // the last write waited out its time: the line took nothing
    bool xmodem_error_shown = false;
    std::int64_t xmodem_error_block = 0;
    std::int64_t xmodem_good_blocks = 0;
    // Bytes read from the line and not yet taken.
    std::uint8_t input[4096] = {};
    int input_at = 0;
    int input_end = 0;
};

extern XmodemState xmodem;

// Receives into the file (open for binary writing); mode kXmodemCrc asks
// for CRC-16. 1 when the sender's EOT came, 0 on failure, -1 after
// transfer_abort.
int xmodem_receive(Hwnd dialog, std::FILE* file, int mode);
// Sends the file (open for binary reading) in blocks of 128 or 1024 bytes.
// 1 when the receiver acknowledged the EOT, 0 on failure, -1 after
// transfer_abort.
int xmodem_send(Hwnd dialog, std::FILE* file, int block_size);

// The steps both directions share.
// A byte within the seconds, kXmTimeout (also once transfer_abort is set)
// or kXmGone.
int xmodem_read_byte(int seconds);
// The same until the clock_ms deadline.
int xmodem_read_byte_until(std::uint32_t deadline);
// Sends the byte once the line has been quiet for a moment (the rest of a
// damaged block has passed), or after a few seconds of junk at the latest.
// False when the line or the far end is gone instead.
bool xmodem_purge_send(std::uint8_t b);
// A transfer begins in the dialog: nothing read yet, no message shown, no
// good block counted, the error check as given, the far end heard now.
void xmodem_begin(Hwnd dialog, bool crc, bool receiving);
// Sends bytes as they are, noting whether the line took them.
void xmodem_send_bytes(const std::uint8_t* bytes, int count);
// Forgets what the line has sent and not yet been read.
void xmodem_drain_input();
// Shows the text in the Message field, noting where the transfer stands.
void xmodem_report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the byte total, and clears the Message field once more than five
// good blocks have followed its text.
void xmodem_show_progress(std::int64_t total);

// One block as it goes on the line: header, number, complement, the count
// bytes of data padded with SUB to size, and the check of the mode.
int xmodem_build_block(std::uint8_t* out, std::uint8_t number, const std::uint8_t* data, int count, int size);

struct XmodemBlock {
    int number = 0;
    int length = 0;
    std::uint8_t data[kXmodemLongBlock] = {};
};

// What a receiver does with the blocks it takes.
struct XmodemIntake {
    // Where the data goes; null when the one block wanted is a YMODEM
    // block 0, left in `block` unacknowledged.
    std::FILE* file = nullptr;
    std::int64_t left = -1;   // bytes the sender said are to come (the rest is padding); -1 unknown
    std::int64_t size = 0;    // the file's length for the percentage; 0 unknown
    bool batch = false;       // a YMODEM file: its block 0 has come already
    bool streaming = false;   // YMODEM-g: no ACKs, and any error ends it
    XmodemBlock block;
};

// Sends the start byte, then takes blocks as the intake says. 1 after the
// sender's EOT (or the block 0 wanted), 0 on failure, -1 after
// transfer_abort.
int xmodem_take_blocks(std::uint8_t start, XmodemIntake& intake);

// The receiver's start byte, one of `wanted`, waited for while other bytes
// (a banner, an echo, noise; one CAN) go by; kXmTimeout after 60 seconds
// (or transfer_abort), kXmCancelled after CAN CAN, kXmGone.
int xmodem_wait_start(const char* wanted);
// How a file goes: long blocks send 1024 bytes a block and the tail in
// 128-byte ones, as senders do; a batch (YMODEM) file counts only its own
// bytes, its receiver trimming the padding by the length in block 0;
// streaming sends without waiting for ACKs.
struct XmodemSendMode {
    bool long_blocks = false;
    bool batch = false;
    bool streaming = false;
};
// Sends the file from its current place, then the EOT. 1 when the receiver
// acknowledged the EOT, 0 on failure, -1 after transfer_abort.
int xmodem_send_file(std::FILE* file, XmodemSendMode mode);
// Sends the built block until the receiver acknowledges it, reporting
// failures as happening `where`; errors counts the tries that failed, up to
// the budget of one block. 1 acknowledged, 0 failed, -1 stopped.
int xmodem_send_acknowledged(const std::uint8_t* wire, int count, const char* where, int& errors);
// The ends the senders share: after transfer_abort (CAN CAN, -1), after a
// failure the receiver is told of (CAN, 0).
int xmodem_sender_stopped();
int xmodem_sender_failed();
// The sender's start that did not come (c from xmodem_wait_start): reported,
// and the result of the transfer.
int xmodem_no_start(int c);
// CAN CAN: the far end is to give up. Not tried on a line that has just
// refused to take a block: it would only hold a Cancel up.
void xmodem_cancel_twice();

}  // namespace zem
