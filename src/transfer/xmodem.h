// XMODEM: one file each way, 128-byte blocks with a checksum or CRC-16, and
// 1024-byte blocks.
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

constexpr int kXmodemCrc = 0x04;  // mode bit of xmodem_receive: CRC-16
constexpr int kXmodemShortBlock = 128;
constexpr int kXmodemLongBlock = 1024;

// xmodem_read_byte results besides a byte.
constexpr int kXmTimeout = -1;
constexpr int kXmLineLost = -2;

struct XmodemState {
    bool xmodem_crc_mode = false;  // kept from one transfer to the next
    Hwnd dialog = kNoWindow;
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
// or kXmLineLost.
int xmodem_read_byte(int seconds);
// Sends the byte once the line has been silent for 2 seconds.
void xmodem_purge_send(std::uint8_t b);
// Sends bytes as they are.
void xmodem_send_bytes(const std::uint8_t* bytes, int count);
// Forgets what the line has sent and not yet been read.
void xmodem_drain_input();
// Shows the text in the Message field, noting where the transfer stands.
void xmodem_report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the byte total, and clears the Message field once more than five
// good blocks have followed its text.
void xmodem_show_progress(std::int64_t total);

}  // namespace zem
