// The Kermit packet layer: packets on the line with their block checks, the
// Send-Init exchange, and file bytes to packet data and back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "comm/com_port.h"

namespace zem {

constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// Longest long packet this side takes, as announced in MAXLX1/MAXLX2; the
// same limit holds for what we send, so a whole packet fits the line's
// transmit queue and goes out in one write.
constexpr int kLongPacketMax = 4000;
// Longest long packet sent under the 6-bit check.
constexpr int kLongPacketWithSumMax = 1000;
// Normal packets count at most 94 from SEQ to the end of the check.
constexpr int kNormalPacketMax = 94;
// LEN through CHECK of the longest packet that is read at all.
constexpr int kPacketBufferSize = kLongPacketMax + 16;
constexpr int kSeqModulus = 64;
// The most packets a window may hold.
constexpr int kMaxWindow = 31;
constexpr int kMaxRetries = 10;  // attempts beyond the first at one packet
// Damaged copies of one packet a receiver refuses before it gives up: the
// sender decides how often it tries a packet and says so when it stops, so
// this only ends a line that brings nothing but damage.
constexpr int kMaxDamaged = 100;
// The shortest data a packet is cut down to on a bad line.
constexpr int kShortestData = 30;
constexpr int kDefaultTimeoutSecs = 10;
constexpr int kMessageMax = 80;  // characters of an error message
constexpr int kMaxPadding = 94;  // the most NPAD can ask for
// A peer that has sent nothing for this long, not even a damaged packet,
// has gone, whatever its time-out and the attempts left. With a packet and
// the error packet that may each wait for room, the end comes within a
// minute.
constexpr std::uint32_t kSilentPeerMs = 50'000;

// What kermit_receive_packet returns besides a packet type letter.
constexpr int kNoPacket = 0;    // time-out: no whole packet came
constexpr int kDamagedPacket = 2;  // a packet came with a bad length or check
// transfer_abort was set during the wait; not a letter, as A packets carry
// a file's attributes.
constexpr int kAbortPacket = 3;
constexpr int kLineLost = 1;    // the line went away (the COM layer said so)

// What kermit_read_byte returns besides a byte.
constexpr int kReadTimedOut = -1;
constexpr int kReadAborted = -2;
constexpr int kReadLineLost = -3;

// What kermit_fill_data returns besides a length.
constexpr int kFillEnd = -1;
constexpr int kFillError = -2;

// The protocol's character transforms of small numbers.
inline std::uint8_t tochar(int x) { return std::uint8_t(x + 32); }
inline int unchar(std::uint8_t c) { return int(c) - 32; }

// One side's Send-Init values, decoded; absent fields keep the protocol's
// defaults.
struct KermitParams {
    int maxl = 80;
    int time = kDefaultTimeoutSecs;
    int npad = 0;
    std::uint8_t padc = 0;
    std::uint8_t eol = kCr;
    std::uint8_t qctl = '#';
    std::uint8_t qbin = 'N';
    int chkt = 1;
    std::uint8_t rept = ' ';
    bool long_packets = false;
    bool windows = false;  // sliding windows offered
    bool attributes = false;  // A packets offered
    int window = 0;        // WINDO: packets in flight; 0 or 1: one at a time
    int maxlx = 0;  // 0: not given
};

constexpr int kInputBufferSize = kMaxRead;
// The most one packet's data decodes to: a repeat count of 94 in every
// three bytes.
constexpr int kDecodedMax = (kPacketBufferSize / 3 + 1) * 94;
constexpr int kFileBufferSize = 64 * 1024;

struct KermitSession {
    int seq = 0;
    int tries = 0;
    int damaged = 0;  // damaged copies of the packet awaited
    int old_tries = 0;
    int check_requested = 1;
    int check_used = 1;
    int send_max = 80;
    // The longest data sent while the line is bad; 0: all the peer takes.
    int data_limit = 0;
    int receive_max_long = kLongPacketMax;
    int timeout_secs = kDefaultTimeoutSecs;
    int pad_count = 0;
    std::uint8_t pad_char = 0;
    std::uint8_t packet_eol = kCr;
    // The control prefix is per direction: we encode with the one we
    // announce and decode with the one the peer announced.
    std::uint8_t ctl_prefix = '#';
    std::uint8_t peer_ctl_prefix = '#';
    std::uint8_t ebq_prefix = '&';
    bool ebq_on = false;
    std::uint8_t rpt_prefix = '~';
    // Off until both sides have named the same prefix.
    bool rpt_on = false;
    bool long_packets_on = false;
    // Packets the peer may send ahead of our acknowledgements, once both
    // sides offered sliding windows; 1 without.
    int window_size = 1;
    // Both sides offered A packets: each file's header is followed by one.
    bool attributes_on = false;
    bool binary_mode = false;
    std::FILE* data_file = nullptr;
    std::int64_t file_bytes = 0;

    // The Send-Init exchange: what we announced and what the peer did.
    KermitParams own;
    KermitParams peer;
    bool own_sent = false;
    bool peer_read = false;

    // Line input not yet taken by the packet reader.
    std::uint8_t input[kInputBufferSize] = {};
    int input_at = 0;
    int input_end = 0;
    // Time the last packet sent takes on the line, added to the wait for
    // the answer.
    std::uint32_t send_ms = 0;
    // When set, how long kermit_receive_packet waits in place of the
    // peer's time-out.
    std::uint32_t wait_ms = 0;
    // When the peer last showed it is there: the start of the operation,
    // then each packet of its, damaged ones too.
    std::uint32_t heard_at = 0;
    // Since when our packets have found no room on the line: a peer that
    // takes nothing has gone as surely as one that says nothing, though the
    // answers it sent before it went may still be read one by one, each
    // after a packet of ours that waited for room.
    bool stalled = false;
    std::uint32_t stalled_at = 0;

    // File bytes read ahead of the encoder.
    std::uint8_t file_buffer[kFileBufferSize] = {};
    int file_at = 0;
    int file_end = 0;
    // Where the data of the last packet filled began, so that it can be
    // encoded again.
    int file_mark = 0;
    std::int64_t mark_bytes = 0;
    bool file_eof = false;
    bool file_error = false;
    // Decoded packet data before it is written.
    std::string decoded;
    // The last damaged copies of the packet awaited, as they came.
    struct Copy {
        std::uint8_t bytes[kPacketBufferSize];
        int length = 0;
    };
    Copy copies[2];
    int copies_kept = 0;
};

extern KermitSession kermit;

int kermit_check1(const std::uint8_t* bytes, int length);
int kermit_check2(const std::uint8_t* bytes, int length);
int kermit_check3(const std::uint8_t* bytes, int length);

// Builds one packet and sends it in one write.
void kermit_send_packet(char type, int seq, int length, const std::uint8_t* data);
// Waits for one packet; returns its type letter, or kNoPacket,
// kDamagedPacket, kAbortPacket or kLineLost. The data (at most
// kPacketBufferSize bytes) is stored NUL-terminated. Damaged copies of one
// packet under the CRC are kept and put together (see combine).
int kermit_receive_packet(int& length, int& seq, std::uint8_t* data);
// A byte of the line before the deadline, or kReadTimedOut, kReadAborted,
// kReadLineLost.
int kermit_read_byte(std::uint32_t deadline);
// Whether the peer has been silent for kSilentPeerMs, or has taken nothing
// from the line for as long.
bool kermit_peer_silent();
// Time the bytes take on the line at the configured speed.
std::uint32_t kermit_transmit_ms(int count);
// Discards what waits on the line, read ahead or not.
void kermit_drain_input();
// Dispatches at most 20 pending window messages.
void kermit_yield();

// Writes this side's Send-Init parameters, NUL-terminated; when the peer's
// have been read, they answer them. Returns the length.
int kermit_init_params(std::uint8_t* buffer);
// Reads the peer's Send-Init parameters; once both sides have spoken, the
// prefixes, check type and packet size both agree on are in force.
void kermit_accept_params(const std::uint8_t* data, int length);

// Room for data in a packet of the size the peer takes.
int kermit_data_capacity();
// Encodes the next file data into the buffer (kPacketBufferSize bytes), at
// most data_limit when that is set, with the controls prefixed as the
// kermit_prefixing setting says: its length, or kFillEnd at the end of the
// file, kFillError when the file could not be read.
int kermit_fill_data(std::uint8_t* buffer);
// Prefixes the controls that data from kermit_fill_data carries bare, in
// place; the new length, which the packet always has room for.
int kermit_prefix_controls(std::uint8_t* data, int length);
// Takes the file back to where the last kermit_fill_data began, so that the
// same bytes are encoded again.
void kermit_rewind_data();
// Decodes a D packet's data and writes it: 1, 0 when writing failed, -1
// when the data is malformed.
int kermit_store_data(const std::uint8_t* data, int length);
// Encodes text for an F, R or E packet (no repeat counts); its length.
int kermit_encode_text(const std::string& text, std::uint8_t* buffer, int capacity);
// Decodes the data of an F or E packet; false when it is malformed.
bool kermit_decode_text(const std::uint8_t* data, int length, std::string& text);

// Opens a file to send, from its first byte.
bool kermit_open_send_file(const char* path);
// Closes the file in use; false when its last data could not be written.
bool kermit_close_file();

}  // namespace zem
