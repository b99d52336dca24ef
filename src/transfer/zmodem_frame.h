// The ZMODEM frame layer: hex and binary headers, data subpackets, ZDLE
// escaping, the byte reader with its time-outs, the message field, the line
// mode of a session and the cancel sequence. The sender and the receiver each
// run these on their own ZmSession.
#pragma once

#include <cstdint>

#include "shell/ws.h"

namespace zem {

// Header types.
constexpr int ZRQINIT = 0;
constexpr int ZRINIT = 1;
constexpr int ZSINIT = 2;
constexpr int ZACK = 3;
constexpr int ZFILE = 4;
constexpr int ZSKIP = 5;
constexpr int ZNAK = 6;
constexpr int ZABORT = 7;
constexpr int ZFIN = 8;
constexpr int ZRPOS = 9;
constexpr int ZDATA = 10;
constexpr int ZEOF = 11;
constexpr int ZFERR = 12;
constexpr int ZCRC = 13;
constexpr int ZCHALLENGE = 14;
constexpr int ZCOMPL = 15;
constexpr int ZCAN = 16;
constexpr int ZFREECNT = 17;
constexpr int ZCOMMAND = 18;
constexpr int ZSTDERR = 19;

// Results that are not header types.
constexpr int ZM_ERROR = -1;
constexpr int ZM_TIMEOUT = -2;
constexpr int ZM_CARRIER_LOST = -3;  // the line or the peer has gone (and has been reported)

constexpr std::uint8_t ZPAD = '*';
constexpr std::uint8_t ZDLE = 0x18;
constexpr std::uint8_t ZBIN = 'A';
constexpr std::uint8_t ZHEX = 'B';
constexpr std::uint8_t ZBIN32 = 'C';
constexpr std::uint8_t ZCRCE = 'h';  // end of frame, header follows
constexpr std::uint8_t ZCRCG = 'i';  // frame goes on, no answer
constexpr std::uint8_t ZCRCQ = 'j';  // frame goes on, ZACK wanted
constexpr std::uint8_t ZCRCW = 'k';  // end of frame, ZACK wanted
constexpr std::uint8_t ZRUB0 = 'l';  // escaped 0x7F
constexpr std::uint8_t ZRUB1 = 'm';  // escaped 0xFF
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

// zdlread results beyond a data byte: ZDLE and a frame end, five CANs.
constexpr int GOTOR = 0x100;
constexpr int GOTCRCE = GOTOR | ZCRCE;
constexpr int GOTCRCG = GOTOR | ZCRCG;
constexpr int GOTCRCQ = GOTOR | ZCRCQ;
constexpr int GOTCRCW = GOTOR | ZCRCW;
constexpr int GOTCAN = GOTOR | kCan;

// Header data: a position least significant byte first, or flags.
constexpr int ZP0 = 0;
constexpr int ZP1 = 1;
constexpr int ZF0 = 3;
constexpr int ZF1 = 2;

// ZRINIT capabilities (ZF0).
constexpr std::uint8_t CANFDX = 0x01;
constexpr std::uint8_t CANOVIO = 0x02;
constexpr std::uint8_t CANBRK = 0x04;
constexpr std::uint8_t CANFC32 = 0x20;
constexpr std::uint8_t TESCCTL = 0x40;

constexpr int kZmSubpacketMax = 1024;  // what we send
constexpr int kZmReceiveMax = 8192;    // what senders may send
constexpr int kZmInputSize = 4096;   // one read of the line: what a tty holds
constexpr int kZmOutputSize = 8192;  // a few subpackets, escaped
constexpr int kZmWriteChunk = 4096;  // one write: what a transmit queue holds

// A peer that says nothing for this long has gone, even with the line up:
// every ZMODEM peer answers or repeats itself well within it.
constexpr std::uint32_t kPeerSilenceMs = 40000;

struct ZmSession {
    std::uint8_t tx_header[4] = {};
    std::uint8_t rx_header[4] = {};
    int rx_type = 0;
    int rx_frame = 0;  // 0, 'A', 'B' or 'C'
    std::uint32_t rx_pos = 0;
    int rx_count = 0;
    bool use_crc32 = false;
    bool crc32_now = false;
    bool escape_all = false;
    std::uint8_t last_sent = 0;
    bool high_pad = false;
    bool zmodem_seen = false;
    std::uint32_t heard_at = 0;  // when the last bytes came
    int rx_timeout = 100;  // tenths of a second
    int rx_window = 1400;
    int line_speed = 0;
    int nul_count = 0;
    bool error_shown = false;
    Hwnd dialog = kNoWindow;
    // Where the transfer stands (bytes sent, subpackets written), and where
    // it stood when the message field got its text: the text goes again
    // once the transfer has moved on.
    std::int64_t progress = 0;
    std::int64_t error_mark = 0;
    // The line mode kept while the session runs.
    bool line_switched = false;
    std::int16_t saved_bits = 8;
    std::int16_t saved_parity = 0;
    std::int16_t saved_stop = 0;
    // Bytes read from the line and not yet taken; a refill takes at most
    // read_fill of what is waiting.
    std::uint8_t input[kZmInputSize] = {};
    int input_at = 0;
    int input_end = 0;
    int read_fill = kZmInputSize;
    // Bytes for the line, written as a block before every wait.
    std::uint8_t output[kZmOutputSize] = {};
    int output_end = 0;
    std::uint64_t bytes_sent = 0;  // written to the line in this session
    std::uint32_t first_sent_at = 0;  // when the first of them went
};

// Holds a session's read time-out for a while, and puts it back after.
struct ZmTimeoutKept {
    ZmSession& zs;
    int tenths;
    ZmTimeoutKept(ZmSession& session, int shorter) : zs(session), tenths(session.rx_timeout)
    {
        if (shorter < tenths)
            zs.rx_timeout = shorter;
    }
    ~ZmTimeoutKept() { zs.rx_timeout = tenths; }
    ZmTimeoutKept(const ZmTimeoutKept&) = delete;
    ZmTimeoutKept& operator=(const ZmTimeoutKept&) = delete;
};

// Sends a binary header (CRC-16, or CRC-32 when use_crc32 is set).
void zsbhdr(ZmSession& zs, int type, const std::uint8_t header[4]);
// Sends a hex header.
void zshhdr(ZmSession& zs, int type, const std::uint8_t header[4]);
// Sends one data subpacket ended by the frame-end code.
void zsdata(ZmSession& zs, const std::uint8_t* buffer, int length, std::uint8_t frame_end);
// Sends a byte as it is.
void zsendline(ZmSession& zs, std::uint8_t b);
// Sends a byte with ZDLE escaping.
void zsendesc(ZmSession& zs, std::uint8_t c);
// Sends the two lower-case hex digits of a byte.
void zputhex(ZmSession& zs, std::uint8_t b);
// Reads the next header into the buffer: its type, or ZM_TIMEOUT, ZM_ERROR,
// ZCAN, ZM_CARRIER_LOST, or a zdlread result of GOTOR and up met inside a
// binary header.
int zgethdr(ZmSession& zs, std::uint8_t header[4]);
// Reads a data subpacket of at most max bytes: GOTCRCE to GOTCRCW with
// rx_count set, or ZCAN, ZM_TIMEOUT, ZM_ERROR, ZM_CARRIER_LOST or another
// zdlread result.
int zrdata(ZmSession& zs, std::uint8_t* buffer, int max);
// One byte with ZDLE escaping undone, a GOT result, or a negative result.
int zdlread(ZmSession& zs);
// One byte with bit 7 cleared, or a negative result.
int zread7(ZmSession& zs);
// Two hex digits as a byte, or a negative result.
int zgethex(ZmSession& zs);
// The next byte within the time-out (tenths of a second), ZM_TIMEOUT,
// ZM_CARRIER_LOST, or CAN once transfer_abort is set.
int zreadbyte(ZmSession& zs, int tenths);
// Whether bytes from the line are waiting to be read.
bool zm_input_waiting(ZmSession& zs);
// Forgets the bytes read and not yet taken, and discards what waits on the line.
void zm_drain_input(ZmSession& zs);
// Writes what is waiting to go out.
void zm_flush(ZmSession& zs);
// Dispatches pending window messages, at most 20.
void zm_yield();

void zsetpos(ZmSession& zs, std::uint32_t pos);
std::uint32_t zgetpos(const std::uint8_t header[4]);

// The tenths of a second the bytes take on the line: at its set speed, or
// at the speed it has shown in this session when faster (a pseudo-terminal
// or a network line goes at its own speed whatever the setting).
int zm_transmit_tenths(const ZmSession& zs, std::uint64_t bytes);
// Shows the text in the dialog's Message field and notes the progress.
void zmessage(ZmSession& zs, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether the peer has been silent for kPeerSilenceMs since `since`; the
// Message field then says it has gone.
bool zm_peer_gone(ZmSession& zs, std::uint32_t since);
// Clears the Message field once the transfer has gone more than `distance`
// on since the text was shown.
void zm_clear_message(ZmSession& zs, std::int64_t distance);

// mode 1 to 3: the line as a session needs it (8 data bits, no parity, one
// stop bit, no flow control); 0: as it was. -1 for a restore of a line that
// was never switched.
int zlinemode(ZmSession& zs, int mode);
// Ten CANs and ten backspaces: the peer gives up.
void zcancel(ZmSession& zs);
// Takes what the peer still sends until the line has been quiet for a
// moment (a few seconds at most), so that a sender held up by a full line
// gets to read the cancel.
void zm_settle(ZmSession& zs);

// The name of a result for "Got %s".
const char* frame_name(int result);

}  // namespace zem
