// The ZMODEM sender: the files of a file list to the host's receiver, in one
// session.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/clock.h"
#include "transfer/file_list_read.h"
#include "transfer/transfer_flags.h"
#include "transfer/zmodem.h"

namespace zem {

ZmSender zm_sender;

namespace {

constexpr int kSendTimeout = 600;      // tenths
constexpr int kCommandTimeout = 100;   // tenths
constexpr int kAnswerTenths = 10;      // and the time the bytes on their way take
constexpr std::uint64_t kInFlightMax = kZmOutputSize + kZmWriteChunk;  // what the line's buffers hold
// How long an XOFF holds the data: noise makes them too, and a receiver
// that lost its place says so only when it next times out.
constexpr int kXoffTenths = 10;
// A hex header each way, with room: what an answer to one takes on the line.
constexpr std::uint64_t kHeaderRoundTrip = 64;
constexpr int kFinishTries = 3;
// Longer than the time-out after which a receiver says again what it
// wants (ten seconds is usual).
constexpr int kOutwaitTenths = 120;
constexpr int kSkipTenths = 50;
constexpr std::uint32_t kAskEveryMs = 2000;
constexpr int kStartWaitTenths = 800;
constexpr int kRinitHeaders = 10;
constexpr int kMinSubpacket = 256;
// Subpackets sent without a resend asked for before they grow again.
constexpr int kGrowAfter = 32;
constexpr int kCommandErrors = 11;
constexpr int kCommandOtherErrors = 20;
// Answers in a row that move nothing on before the sender gives up.
constexpr int kNoProgressLimit = 10;
constexpr int kMessageSubpackets = 5;
constexpr int kMaxNulls = 1024;
constexpr std::int64_t kLargestFile = 0xFFFFFFFFll;  // positions are 32-bit
constexpr int kBufferReach = 125;  // name and information this long: long subpackets
constexpr std::uint8_t kNak = 0x15;
constexpr char kNoFilesCommand[] = "echo \"sz: Can't open any requested files\"";

// Results of the steps besides header types.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kDamaged = 0x200;  // an answer came that could not be read

void set_subpacket_len(int length)
{
    zm_sender.subpacket_len = length;
    zm_sender.subpacket_longest = length;
}

bool check_abort()
{
    zm_sender.aborted = transfer.transfer_abort;
    return zm_sender.aborted;
}

void show(int id, const std::string& text)
{
    ws_set_dlg_item_text(zm_sender.zs.dialog, id, text.c_str());
}

void close_file()
{
    if (zm_sender.file) {
        std::fclose(zm_sender.file);
        zm_sender.file = nullptr;
    }
}

// A read or seek the file refused ends the transfer as failed.
int file_failed(const char* text)
{
    zmessage(zm_sender.zs, "%s", text);
    close_file();
    return ZM_ERROR;
}

bool seek_to(std::uint32_t pos)
{
    std::clearerr(zm_sender.file);
    return fseeko(zm_sender.file, off_t(pos), SEEK_SET) == 0;
}

std::int64_t regular_file_size(std::FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

// Opens without waiting: a FIFO or a device is no file to send.
std::FILE* open_to_send(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    else
        std::setvbuf(file, zm_sender.file_buffer, _IOFBF, sizeof zm_sender.file_buffer);
    return file;
}

// The name offered: the last component of the path, lower-cased.
std::string offered_name(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

int zsend_rinit()
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    for (int i = 0; i < kRinitHeaders; ++i) {
        switch (zgethdr(zs, zs.rx_header)) {
        case ZCHALLENGE:
            zsetpos(zs, zs.rx_pos);
            zshhdr(zs, ZACK, zs.tx_header);
            break;
        case ZCOMMAND:
            zsetpos(zs, 0);
            zshhdr(zs, ZRQINIT, zs.tx_header);
            break;
        case ZRQINIT:
            if (zs.rx_header[ZF0] != ZCOMMAND)
                zshhdr(zs, ZNAK, zs.tx_header);
            break;
        case ZRINIT: {
            const std::uint8_t flags = zs.rx_header[ZF0];
            zs.use_crc32 = (flags & CANFC32) != 0;
            if (flags & TESCCTL)
                zs.escape_all = true;
            s.rx_buffer_len = zs.rx_header[ZP0] + 256 * zs.rx_header[ZP1];
            if (zs.line_speed > 2400)
                set_subpacket_len(1024);
            else if (zs.line_speed > 1200)
                set_subpacket_len(512);
            else if (zs.line_speed > 300)
                set_subpacket_len(256);
            if (s.rx_buffer_len != 0 && s.rx_buffer_len < s.subpacket_len)
                set_subpacket_len(s.rx_buffer_len);
            return kOk;
        }
        case ZCAN:
        case ZM_TIMEOUT:
        case ZM_CARRIER_LOST: return ZM_ERROR;
        default: zshhdr(zs, ZNAK, zs.tx_header); break;
        }
    }
    return ZM_ERROR;
}

// Waits for the receiver's first word: kOk, or kFailed / ZM_ERROR.
int zsend_start_wait()
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    int last = 0;
    int garbage_left = zs.rx_window + zs.line_speed;
    const std::uint32_t deadline = clock_ms() + std::uint32_t(kStartWaitTenths) * 100u;
    for (;;) {
        int c = zreadbyte(zs, kStartWaitTenths);
        if (c >= 0 && deadline_passed(clock_ms(), deadline))
            c = ZM_TIMEOUT;
        switch (c) {
        case ZPAD: return zsend_rinit();
        case ZM_TIMEOUT: zmessage(zs, "Timeout on pathname"); return kFailed;
        case ZM_CARRIER_LOST: return kFailed;
        case 'G': set_subpacket_len(kZmSubpacketMax); return kOk;
        case 'C':
        case kNak: return kOk;
        case kCan:
            if (const int next = zreadbyte(zs, 20); next == kCan && last == kCan)
                return kFailed;
            else
                c = next;
            break;
        default: break;
        }
        // A host that only talks (a shell, a banner) is not a receiver.
        if (--garbage_left <= 0) {
            zmessage(zs, "Garbage count exceeded");
            return kFailed;
        }
        last = c;
    }
}

// The receiver has answered, holding the file up to pos.
void heard_to(std::uint32_t pos)
{
    ZmSender& s = zm_sender;
    s.ack_wanted = false;
    s.acked_pos = std::max(s.acked_pos, pos);
}

// What the answer after a ZCRCW, a ZEOF or a reverse-channel header says;
// kDamaged when it could not be read: the caller goes on at once (a new
// frame header makes a receiver that has lost its place say where it is)
// rather than wait for the receiver to say it again. So is an answer that
// has not come once what was sent before the question has had time to
// arrive: it may have been lost on the line.
int zsend_resync(bool any_ack, int at_least_tenths = 0)
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    zm_flush(zs);
    const std::uint64_t unanswered = std::min<std::uint64_t>(zs.bytes_sent - s.sent_at_answer, kInFlightMax);
    const ZmTimeoutKept kept(zs, std::max(at_least_tenths, kAnswerTenths + zm_transmit_tenths(zs, unanswered)));
    for (int errors = 0;;) {
        const int c = zgethdr(zs, zs.rx_header);
        switch (c) {
        case ZCAN:
        case ZABORT:
        case ZFIN:
        case ZM_CARRIER_LOST: return ZM_ERROR;
        case ZM_TIMEOUT: return zm_peer_gone(zs, zs.heard_at) ? ZM_ERROR : kDamaged;
        case ZRPOS:
            // Each resend shortens the subpackets: less to send again.
            s.damaged = 0;
            s.sent_at_answer = zs.bytes_sent;
            s.good_run = 0;
            if (s.subpacket_len > kMinSubpacket)
                s.subpacket_len /= 2;
            // The block in hand goes again unless the subpackets have got
            // shorter than it: then it is read again in the new length.
            // Either way the file stands where the next read is to start,
            // whatever requests for other places came before this one.
            s.resend_block = s.block_len >= 0 && s.block_pos == zs.rx_pos && s.block_len <= s.subpacket_len;
            if (!seek_to(s.resend_block ? s.block_pos + std::uint32_t(s.block_len) : zs.rx_pos))
                return file_failed("Error on fseek()");
            s.tx_pos = zs.rx_pos;
            s.sync_pos = zs.rx_pos;
            heard_to(zs.rx_pos);
            return ZRPOS;
        case ZACK:
            s.damaged = 0;
            s.sent_at_answer = zs.bytes_sent;
            if (zs.rx_pos <= s.tx_pos)
                heard_to(zs.rx_pos);
            if (any_ack || s.tx_pos == zs.rx_pos)
                return ZACK;
            if (++errors >= kNoProgressLimit)
                return ZM_ERROR;
            break;
        case ZRINIT:
        case ZSKIP: close_file(); return c;
        default: return ++s.damaged > kNoProgressLimit ? ZM_ERROR : kDamaged;
        }
    }
}

// The bytes sent, and the part of the file the receiver said it holds.
void show_progress()
{
    ZmSender& s = zm_sender;
    s.zs.progress = s.tx_pos;
    show(kFieldBytes, std::to_string(s.tx_pos));
    if (s.file_size > 0) {
        const int percent = transfer_percent(s.acked_pos, s.file_size);
        if (percent != s.last_percent) {
            ws_set_dlg_item_short(s.zs.dialog, kFieldPercent, percent, false);
            s.last_percent = percent;
        }
    }
    zm_clear_message(s.zs, std::int64_t(kMessageSubpackets) * s.subpacket_len);
}

// The bytes waiting from the receiver. A header start takes its answer,
// XOFF waits for XON, anything else is noise. While data streams, an
// acknowledgement lets it go on.
enum class Reverse { quiet, answer };

Reverse read_reverse_channel(int& answer, bool streaming)
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    while (zm_input_waiting(zs)) {
        const int c = zreadbyte(zs, 1);
        if (c == ZM_CARRIER_LOST) {
            answer = ZM_ERROR;
            return Reverse::answer;
        }
        if (c == kCan || c == ZPAD) {
            answer = zsend_resync(true);
            if (streaming && answer == ZACK)
                continue;
            return Reverse::answer;
        }
        if (c == kXoff || c == (kXoff | 0x80))
            zreadbyte(zs, kXoffTenths);
        if (streaming)
            ++s.junk_count;
    }
    return Reverse::quiet;
}

// After an answer that did not come or could not be read: a receiver
// still inside the last subpacket, its end lost on the line, would take
// our next header for data, and the header again and again for as long as
// we repeat it. An empty subpacket's end first makes it fail the check and
// say where it is; a receiver looking for a header passes over it.
void end_lost_subpacket()
{
    zsdata(zm_sender.zs, zm_sender.buffer, 0, ZCRCE);
}

// Whether this subpacket asks for an acknowledgement: now and then, so
// that the progress shows what has arrived and a receiver that has gone
// is noticed while the data streams.
bool ack_due()
{
    ZmSender& s = zm_sender;
    const std::uint32_t now = clock_ms();
    if (!deadline_passed(now, s.ask_due))
        return false;
    s.ask_due = now + kAskEveryMs;
    if (!s.ack_wanted) {
        s.ack_wanted = true;
        s.asked_at = now;
    }
    return true;
}

int zsend_data()
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    s.junk_count = 0;
    s.good_run = 0;
    s.subpacket_len = s.subpacket_longest;
    s.ask_due = clock_ms() + kAskEveryMs;
    for (;;) {
        // A new burst.
        s.window_left = s.rx_buffer_len;
        zsetpos(zs, s.tx_pos);
        zsbhdr(zs, ZDATA, zs.tx_header);
        int answer = ZM_ERROR;
        for (;;) {
            int n;
            if (s.resend_block) {
                n = s.block_len;
            } else {
                n = int(std::fread(s.buffer, 1, std::size_t(s.subpacket_len), s.file));
                if (n < s.subpacket_len && std::ferror(s.file))
                    return file_failed("Error on fread()");
                s.block_pos = s.tx_pos;
                s.block_len = n;
            }
            s.resend_block = false;
            const bool last = n < s.subpacket_len;
            std::uint8_t end;
            if (last)
                end = ZCRCE;
            else if (s.junk_count > 3 || s.tx_pos == s.sync_pos)
                end = ZCRCW;
            else if (s.rx_buffer_len != 0 && (s.window_left -= n) <= 0)
                end = ZCRCW;
            else if (ack_due())
                end = ZCRCQ;
            else
                end = ZCRCG;
            zsdata(zs, s.buffer, n, end);
            s.tx_pos += std::uint32_t(n);
            if (++s.good_run >= kGrowAfter && s.subpacket_len < s.subpacket_longest) {
                s.subpacket_len *= 2;
                s.good_run = 0;
            }
            show_progress();
            if (end == ZCRCW) {
                s.junk_count = 0;
                answer = zsend_resync(false);
                if (answer == kDamaged)
                    end_lost_subpacket();
                break;
            }
            if (read_reverse_channel(answer, true) == Reverse::answer) {
                zsdata(zs, s.buffer, 0, ZCRCE);
                break;
            }
            if (s.ack_wanted && zm_peer_gone(zs, s.asked_at)) {
                close_file();
                return ZM_ERROR;
            }
            if (check_abort()) {
                close_file();
                return ZM_ERROR;
            }
            if (!last)
                continue;
            // The end of the file.
            for (int acks = 0;;) {
                zsetpos(zs, s.tx_pos);
                zsbhdr(zs, ZEOF, zs.tx_header);
                // A receiver whose last answer came damaged has spoken and
                // waits for our next word, which another ZEOF is not once it
                // has taken the first: a quiet line past its own time-out
                // makes it say it again.
                const int c = zsend_resync(false, s.damaged > 0 ? kOutwaitTenths : 0);
                if (c == kDamaged)
                    end_lost_subpacket();
                if ((c == ZACK && ++acks < kNoProgressLimit) || c == kDamaged)
                    continue;
                if (c == ZRPOS)
                    break;
                if (c == ZRINIT) {
                    heard_to(s.tx_pos);
                    show_progress();
                    return kOk;
                }
                if (c == ZSKIP)
                    return ZSKIP;
                close_file();
                return ZM_ERROR;
            }
            answer = ZRPOS;
            break;
        }
        // Act on the answer.
        for (;;) {
            if (answer == ZRINIT)
                return kOk;
            if (answer == ZSKIP)
                return ZSKIP;
            if (answer != ZACK && answer != ZRPOS && answer != kDamaged) {
                close_file();
                return ZM_ERROR;
            }
            if (read_reverse_channel(answer, false) == Reverse::quiet)
                break;
        }
    }
}

// Passes over what the receiver sends up to the next header start (ZPAD or
// CAN, returned), a NUL, a pause or the end of the time: a host that keeps
// talking does not hold the sender.
int skip_to_header(ZmSession& zs, int tenths)
{
    const std::uint32_t deadline = clock_ms() + std::uint32_t(tenths) * 100u;
    for (;;) {
        const int b = zreadbyte(zs, tenths);
        if (b == ZPAD || b == kCan || b == 0 || b < 0)
            return b;
        if (deadline_passed(clock_ms(), deadline))
            return ZM_TIMEOUT;
    }
}

int zsend_file(const std::uint8_t* subpacket, int length)
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    for (int others = 0;;) {
        zsetpos(zs, 0);
        zsbhdr(zs, ZFILE, zs.tx_header);
        zsdata(zs, subpacket, length, ZCRCW);
        bool again = false;
        while (!again) {
            const int c = zgethdr(zs, zs.rx_header);
            switch (c) {
            case ZRINIT: {
                // It has not seen the file header yet: send it again once
                // the receiver has said what it had to. A CAN is read as
                // the start of a cancel, or is the user's.
                const int b = skip_to_header(zs, kSkipTenths);
                if (b == ZM_CARRIER_LOST || check_abort())
                    return ZM_ERROR;
                again = b != ZPAD && b != kCan;
                break;
            }
            case ZSKIP: close_file(); return ZSKIP;
            case ZCAN:
            case ZM_TIMEOUT:
            case ZABORT:
            case ZFIN:
            case ZM_CARRIER_LOST: return ZM_ERROR;
            case ZRPOS:
                if (!seek_to(zs.rx_pos))
                    return file_failed("Error on fseek()");
                s.tx_pos = zs.rx_pos;
                s.sync_pos = zs.rx_pos - 1;
                s.resend_block = false;
                return zsend_data();
            default:
                if (++others >= kNoProgressLimit)
                    return ZM_ERROR;
                again = true;
                break;
            }
        }
    }
}

int zsend_file_header(const std::string& path)
{
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    if (!zs.zmodem_seen && zsend_start_wait() != kOk)
        return ZM_ERROR;
    std::memset(s.buffer, 0, sizeof s.buffer);
    const std::string name = offered_name(path);
    const std::size_t name_length = std::min(name.size(), sizeof s.buffer - 2);
    std::memcpy(s.buffer, name.data(), name_length);
    int length = int(name_length) + 1;
    const std::int64_t size = regular_file_size(s.file);
    struct stat st;
    if (name_length > 0 && size >= 0 && fstat(fileno(s.file), &st) == 0) {
        char* info = reinterpret_cast<char*>(s.buffer) + length;
        const int room = int(sizeof s.buffer) - length - 1;
        const int n = std::snprintf(info, std::size_t(room), "%" PRId64 " %llo %o 0 %d %" PRId64, size,
                                    static_cast<unsigned long long>(st.st_mtime), 0777u, s.files_left, s.bytes_left);
        length += std::min(n, room - 1);
        s.file_size = size;
    }
    ++length;
    show(kFieldFileName, path);
    show(kFieldBytes, "");
    show(kFieldPercent, "");
    show(kFieldMessage, "");
    s.bytes_left -= std::max<std::int64_t>(size, 0);
    if (--s.files_left <= 0 || s.bytes_left < 0)
        s.bytes_left = 0;
    if (s.buffer[kBufferReach] != 0)
        set_subpacket_len(kZmSubpacketMax);
    return zsend_file(s.buffer, length);
}

void zsend_finish()
{
    ZmSession& zs = zm_sender.zs;
    // A ZFIN lost either way goes again soon: the receiver would wait its
    // own time-out before it said anything.
    const ZmTimeoutKept kept(zs, kAnswerTenths + zm_transmit_tenths(zs, kHeaderRoundTrip));
    for (int others = 0, quiet = 0; others < kNoProgressLimit; ++others) {
        zsetpos(zs, 0);
        zshhdr(zs, ZFIN, zs.tx_header);
        const int c = zgethdr(zs, zs.rx_header);
        if (c == ZFIN) {
            zsendline(zs, 'O');
            zsendline(zs, 'O');
            zm_flush(zs);
            return;
        }
        if (c == ZM_TIMEOUT && ++quiet < kFinishTries)
            continue;
        if (c == ZCAN || c == ZM_TIMEOUT || c == ZM_CARRIER_LOST)
            return;
    }
}

bool zsend_command(const char* text, int length)
{
    ZmSession& zs = zm_sender.zs;
    const std::uint32_t command = std::uint32_t(getpid());
    int errors = 0;
    for (;;) {
        zsetpos(zs, command);
        zs.tx_header[ZF0] = 0;
        zsbhdr(zs, ZCOMMAND, zs.tx_header);
        zsdata(zs, reinterpret_cast<const std::uint8_t*>(text), length, ZCRCW);
        zs.rx_timeout = kCommandTimeout;
        bool again = false;
        for (int inits = 0; !again;) {
            switch (zgethdr(zs, zs.rx_header)) {
            case ZRQINIT:
            case ZRINIT:
                if (++inits >= kNoProgressLimit)
                    return false;
                break;
            case ZM_ERROR:
            case ZM_TIMEOUT:
                if (++errors > kCommandErrors)
                    return false;
                again = true;
                break;
            case ZCAN:
            case ZABORT:
            case ZFIN:
            case ZSKIP:
            case ZRPOS:
            case ZM_CARRIER_LOST: return false;
            case ZCOMPL: zsend_finish(); return true;
            default:
                if (++errors > kCommandOtherErrors)
                    return false;
                again = true;
                break;
            }
        }
    }
}

void no_files_opened()
{
    ZmSession& zs = zm_sender.zs;
    zmessage(zs, "Unable to open any requested files!");
    if (zsend_start_wait() != kOk)
        zcancel(zs);
    if (!zs.zmodem_seen || !zsend_command(kNoFilesCommand, int(sizeof kNoFilesCommand)))
        zcancel(zs);
}

// Every file of the list; false when the session failed.
bool zsend_list(std::FILE* list)
{
    ZmSender& s = zm_sender;
    std::string path;
    while (next_list_path(list, path)) {
        s.file = open_to_send(path);
        if (!s.file) {
            s.not_sent.push_back(path);
            continue;
        }
        const std::int64_t size = regular_file_size(s.file);
        if (size < 0 || size > kLargestFile) {
            zmessage(s.zs, size < 0 ? "Not a regular file: %s" : "File too large: %s", path.c_str());
            s.not_sent.push_back(path);
            close_file();
            continue;
        }
        ++s.files_opened;
        s.current_name = path;
        s.block_pos = 0;
        s.block_len = -1;
        s.resend_block = false;
        s.zs.error_shown = false;
        s.last_percent = 0;
        s.file_size = 0;
        s.acked_pos = 0;
        s.ack_wanted = false;
        const int c = zsend_file_header(path);
        close_file();
        if (c == ZSKIP) {
            zmessage(s.zs, "File skipped!");
            s.not_sent.push_back(path);
        } else if (c != kOk) {
            s.not_sent.push_back(path);
            return false;
        }
    }
    if (s.files_opened == 0)
        no_files_opened();
    else if (s.zs.zmodem_seen)
        zsend_finish();
    return true;
}

// Counts the files of the list and their bytes; false when it holds none.
bool count_list(std::FILE* list)
{
    ZmSender& s = zm_sender;
    std::string path;
    while (next_list_path(list, path)) {
        ++s.files_left;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            s.bytes_left += st.st_size;
    }
    return s.files_left > 0;
}

}  // namespace

int zmodem_send(Hwnd dialog, const char* list_name)
{
    zm_sender = {};
    ZmSender& s = zm_sender;
    ZmSession& zs = s.zs;
    zs.dialog = dialog;
    if (const char* nulls = std::getenv("ZNULLS"); nulls && *nulls)
        zs.nul_count = std::clamp(std::atoi(nulls), 0, kMaxNulls);
    zs.rx_timeout = kSendTimeout;
    zlinemode(zs, 1);
    std::FILE* list = list_name ? std::fopen(list_name, "rbe") : nullptr;
    if (!list || !count_list(list)) {
        if (list)
            std::fclose(list);
        zcancel(zs);
        zlinemode(zs, 0);
        return 0;
    }
    zsetpos(zs, 0);
    zshhdr(zs, ZRQINIT, zs.tx_header);
    std::rewind(list);
    const bool ok = zsend_list(list);
    std::fclose(list);
    close_file();
    if (!ok) {
        zcancel(zs);
        zlinemode(zs, 0);
        return transfer.transfer_abort ? -1 : 0;
    }
    zlinemode(zs, 0);
    return s.files_opened == 0 ? 0 : 1;
}

}  // namespace zem
