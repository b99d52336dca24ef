// The ZMODEM receiver: one session of files from the host's sender into the
// target directory.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>
#include <string_view>

#include "comm/com_port.h"
#include "transfer/received_file.h"
#include "transfer/received_name.h"
#include "transfer/transfer_flags.h"
#include "transfer/zmodem.h"

namespace zem {

ZmReceiver zm_receiver;

namespace {

constexpr int kReceiveTimeout = 100;  // tenths
constexpr int kStartTries = 5;
constexpr int kStartTriesAfterHeader = 15;
constexpr int kFileRetries = 20;
// How long the line may stay quiet where the sender owes us bytes before
// we ask again: short, since a lost word on a fast line would otherwise
// hold both ends until one times out; doubled with each ask that brings
// nothing, for a line slower to answer than that.
constexpr int kReaskFirstTenths = 10;
constexpr int kCommandAnswers = 20;
constexpr int kClosingTries = 3;
// Headers of one start try that do not move the session on (ZSINIT, ZNAK
// answers, ZCOMPL) before the next ZRINIT goes out.
constexpr int kStayLimit = 10;
constexpr std::uint8_t kReceiverFlags = CANFC32 | CANBRK | CANOVIO | CANFDX;
constexpr std::uint8_t kBreakByte = 0xDD;
constexpr std::uint8_t kPauseByte = 0xDE;
constexpr std::uint32_t kAttentionPauseMs = 1000;
constexpr std::uint8_t kSub = 0x1A;
// The status a remote command gets: nothing is run here.
constexpr std::uint32_t kCommandNotRun = 127;
constexpr int kMessageSubpackets = 5;

bool check_abort()
{
    zm_receiver.aborted = transfer.transfer_abort;
    return zm_receiver.aborted;
}

// The wait where the sender owes us bytes, and the next one if this one
// brings nothing.
int reask_wait(int& tenths)
{
    const int now = tenths;
    tenths = std::min(2 * tenths, kReceiveTimeout);
    return now;
}

void show(int id, const std::string& text)
{
    ws_set_dlg_item_text(zm_receiver.zs.dialog, id, text.c_str());
}

// The name and the file information of the ZFILE subpacket, within the
// bytes that came.
void read_file_header(std::string_view& name, std::string& info)
{
    const ZmReceiver& r = zm_receiver;
    const char* bytes = reinterpret_cast<const char*>(r.buffer);
    const std::string_view packet(bytes, std::size_t(r.zs.rx_count));
    const std::size_t nul = packet.find('\0');
    name = packet.substr(0, nul);
    info.clear();
    if (nul != std::string_view::npos) {
        const std::string_view rest = packet.substr(nul + 1);
        info = std::string(rest.substr(0, rest.find('\0')));
    }
}

void refuse(const std::string& what)
{
    zm_receiver.skipped.push_back(what);
}

// Opens the file the ZFILE subpacket names; false when it is refused.
bool zrecv_open()
{
    ZmReceiver& r = zm_receiver;
    ZmSession& zs = r.zs;
    r.text_mode = r.text_flag;
    bool resume = false;
    if (r.conv_option == ZCNL)
        r.text_mode = true;
    else if (r.conv_option == ZCBIN)
        r.text_mode = false;
    else if (r.conv_option == ZCRESUM) {
        // Positions count the sender's bytes: a resumed file is binary.
        r.text_mode = false;
        resume = true;
    }
    const bool append = (r.manage_option & ZMMASK) == ZMAPND;
    const bool protect = (r.manage_option & ZMMASK) == ZMPROT;

    std::string_view sent;
    std::string info;
    read_file_header(sent, info);
    const std::string name = received_name_in(r.target_dir, sent, "]");
    const std::string wanted = received_path(r.target_dir, name);
    r.file_length = r.file_mtime = 0;
    r.file_mode = 0;
    if (!info.empty()) {
        std::int64_t length = 0, mtime = 0;
        unsigned mode = 0;
        const int got = std::sscanf(info.c_str(), "%" SCNd64 "%" SCNo64 "%o", &length, &mtime, &mode);
        r.file_length = got >= 1 && length > 0 ? length : 0;
        r.file_mtime = got >= 2 && mtime > 0 ? mtime : 0;
        r.file_mode = got >= 3 ? mode : 0;
    }

    // Only the user's yes replaces a file, or appends to it.
    AtTarget at_target = AtTarget::keep;
    struct stat st;
    if (r.existing == ExistingFiles::ask && lstat(wanted.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            zmessage(zs, "fopen failed: %s", wanted.c_str());
            refuse(wanted);
            return false;
        }
        // The sender asked that no file be replaced: nobody is asked.
        if (protect) {
            refuse(wanted);
            return false;
        }
        if (ws_message_box(zs.dialog, "OK to Overwrite Existing File?", "Zmodem", MB_YESNO | MB_ICONQUESTION) !=
            MBID_YES) {
            refuse(wanted);
            return false;
        }
        // The time the user took is not the sender's silence.
        zs.heard_at = clock_ms();
        at_target = AtTarget::replace;
    }
    // A resumed file goes on only from what a failed transfer of this run
    // kept, never from a file that was there.
    const std::int64_t resumed = resume ? received_file_resume(r.received, wanted, at_target, r.file_length) : -1;
    r.file_pos = resumed > 0 ? std::uint32_t(resumed) : 0;
    const bool opened = resumed >= 0 || received_file_open(r.received, wanted, at_target);
    if (opened)
        std::setvbuf(r.received.file, r.file_buffer, _IOFBF, sizeof r.file_buffer);
    if (!opened || (resumed < 0 && append && at_target == AtTarget::replace &&
                    !received_file_copy_target(r.received))) {
        zmessage(zs, "fopen failed: %s", wanted.c_str());
        refuse(wanted);
        return false;
    }
    show(kFieldFileName, r.received.target);
    r.bytes_written = r.bytes_taken = r.file_pos;
    show(kFieldBytes, std::to_string(r.bytes_written));
    show(kFieldPercent, "");
    show(kFieldMessage, "");
    r.blocks_written = 0;
    zs.progress = 0;
    zs.error_shown = false;
    r.last_percent = 0;
    return true;
}

bool write_failed()
{
    zmessage(zm_receiver.zs, "Error on fwrite()");
    return false;
}

// Writes a subpacket to the file (as text when the file is text) and shows
// the progress; false when the disk refused it.
bool putsec(const std::uint8_t* data, int count)
{
    ZmReceiver& r = zm_receiver;
    if (count == 0)
        return true;
    if (!r.text_mode) {
        if (std::fwrite(data, 1, std::size_t(count), r.received.file) != std::size_t(count))
            return write_failed();
        r.bytes_written += count;
        r.bytes_taken = r.bytes_written;
    } else {
        r.bytes_taken += count;
        // Lines end in LF here: CR goes. SUBs are the end of the text only
        // where nothing follows them in the file: they wait until it shows.
        for (int i = 0; i < count; ++i) {
            const std::uint8_t b = data[i];
            if (b == kSub) {
                ++r.subs_held;
                continue;
            }
            for (; r.subs_held > 0; --r.subs_held, ++r.bytes_written)
                if (std::putc(kSub, r.received.file) == EOF)
                    return write_failed();
            if (b == '\r')
                continue;
            if (std::putc(b, r.received.file) == EOF)
                return write_failed();
            ++r.bytes_written;
        }
    }
    ++r.blocks_written;
    r.zs.progress = r.blocks_written;
    show(kFieldBytes, std::to_string(r.bytes_written));
    const int percent = transfer_percent(r.bytes_taken, r.file_length);
    if (percent > 0 && percent != r.last_percent) {
        ws_set_dlg_item_short(r.zs.dialog, kFieldPercent, percent, false);
        r.last_percent = percent;
    }
    zm_clear_message(r.zs, kMessageSubpackets);
    return true;
}

// What has been acknowledged or ended is on disk.
bool flush_file()
{
    return std::fflush(zm_receiver.received.file) == 0 || write_failed();
}

// The file has come whole: dated as the sender says and put in place.
bool zrecv_close()
{
    ZmReceiver& r = zm_receiver;
    const std::string shown = r.received.target;
    bool ok = std::fflush(r.received.file) == 0;
    if (ok && r.file_mtime != 0) {
        const timespec times[2] = {{0, UTIME_NOW}, {time_t(r.file_mtime), 0}};
        futimens(fileno(r.received.file), times);
    }
    if (ok)
        ok = received_file_commit(r.received);
    else
        received_file_abandon(r.received);
    if (!ok)
        zmessage(r.zs, "file close ERROR");
    else if (r.received.target != shown)
        show(kFieldFileName, r.received.target);
    return ok;
}

void zrecv_attention()
{
    ZmReceiver& r = zm_receiver;
    ZmSession& zs = r.zs;
    for (int i = 0; i < r.attention_length && r.attention[i] != 0; ++i) {
        if (r.attention[i] == kBreakByte) {
            zm_flush(zs);
            com_send_break();
        } else if (r.attention[i] == kPauseByte) {
            zm_flush(zs);
            // A pause the sender asked for; Cancel cuts it short.
            if (!ws_pause(kAttentionPauseMs, &transfer.transfer_abort, false))
                return;
        }
        else
            zsendline(zs, r.attention[i]);
    }
}

void ackbibi()
{
    ZmSession& zs = zm_receiver.zs;
    // Byte by byte from here: what the host sends after "OO" is the
    // terminal's.
    zs.read_fill = 1;
    zsetpos(zs, 0);
    int reask = kReaskFirstTenths;
    for (int i = 0; i < kClosingTries; ++i) {
        zm_drain_input(zs);
        zshhdr(zs, ZFIN, zs.tx_header);
        const int c = zreadbyte(zs, reask_wait(reask));
        if (c == 'O') {
            zreadbyte(zs, 1);
            return;
        }
        if (c == ZM_CARRIER_LOST)
            return;
    }
}

int answer_command()
{
    ZmReceiver& r = zm_receiver;
    ZmSession& zs = r.zs;
    zsetpos(zs, (zs.rx_header[ZF0] & ZCACK1) ? 0 : kCommandNotRun);
    zm_drain_input(zs);
    for (;;) {
        zshhdr(zs, ZCOMPL, zs.tx_header);
        if (++r.zcompl_count >= kCommandAnswers)
            break;
        const int c = zgethdr(zs, zs.rx_header);
        if (c == ZFIN || c == ZM_CARRIER_LOST)
            break;
    }
    ackbibi();
    return ZCOMPL;
}

// Offers ZRINIT until the sender's ZFILE (ZFILE), its ZFIN or command
// (ZCOMPL), a failure (ZM_ERROR), or no answer (0).
int zrecv_start()
{
    ZmReceiver& r = zm_receiver;
    ZmSession& zs = r.zs;
    const int tries = zs.zmodem_seen ? kStartTriesAfterHeader : kStartTries;
    int reask = kReaskFirstTenths;
    for (int t = 0; t < tries; ++t) {
        // Once the session runs, a sender that has not answered has lost our
        // word or its own: ask again soon.
        const ZmTimeoutKept kept(zs, zs.zmodem_seen ? reask_wait(reask) : kReceiveTimeout);
        zsetpos(zs, 0);
        zs.tx_header[ZF0] = kReceiverFlags | (zs.escape_all ? TESCCTL : 0);
        zshhdr(zs, r.header_type, zs.tx_header);
        if (r.header_type == ZSKIP)
            r.header_type = ZRINIT;
        for (int stay = 0; stay < kStayLimit; ++stay) {
            if (check_abort())
                return ZM_ERROR;
            const int type = zgethdr(zs, zs.rx_header);
            bool next_try = false;
            switch (type) {
            case ZFILE: {
                r.conv_option = zs.rx_header[ZF0];
                r.manage_option = zs.rx_header[ZF1];
                r.header_type = ZRINIT;
                const int c = zrdata(zs, r.buffer, kZmReceiveMax);
                zlinemode(zs, 3);
                if (c == GOTCRCW)
                    return ZFILE;
                zshhdr(zs, ZNAK, zs.tx_header);
                break;
            }
            case ZSINIT:
                zs.escape_all = (zs.rx_header[ZF0] & TESCCTL) != 0;
                if (zrdata(zs, r.attention, int(sizeof r.attention)) == GOTCRCW) {
                    r.attention_length = zs.rx_count;
                    zsetpos(zs, 1);
                    zshhdr(zs, ZACK, zs.tx_header);
                } else {
                    zshhdr(zs, ZNAK, zs.tx_header);
                }
                break;
            case ZFREECNT:
                zsetpos(zs, 0xFFFFFFFFu);
                zshhdr(zs, ZACK, zs.tx_header);
                break;
            case ZCOMMAND:
                if (zrdata(zs, r.buffer, kZmReceiveMax) == GOTCRCW)
                    return answer_command();
                zshhdr(zs, ZNAK, zs.tx_header);
                break;
            case ZCOMPL: break;
            case ZFIN: ackbibi(); return ZCOMPL;
            case ZCAN:
            case ZM_CARRIER_LOST: return ZM_ERROR;
            default: next_try = true; break;
            }
            if (next_try)
                break;
        }
    }
    return 0;
}

enum class Step { ask, header, data };

// Receives the data of the file the ZFILE subpacket in the buffer names:
// ZEOF, ZSKIP or ZM_ERROR.
int rzfile()
{
    ZmReceiver& r = zm_receiver;
    ZmSession& zs = r.zs;
    r.subs_held = 0;
    if (!zrecv_open()) {
        r.header_type = ZSKIP;
        return ZSKIP;
    }
    int n = kFileRetries;
    int reask = kReaskFirstTenths;
    Step step = Step::ask;
    for (;;) {
        if (step == Step::ask) {
            // What is on its way after a fault was sent before the sender
            // hears us: none of it is wanted, and hunting through it for a
            // header costs.
            if (n < kFileRetries)
                zm_drain_input(zs);
            zsetpos(zs, r.file_pos);
            zshhdr(zs, ZRPOS, zs.tx_header);
            step = Step::header;
        }
        if (check_abort())
            return ZM_ERROR;
        // A line quiet while a header or the rest of a subpacket is due has
        // lost our last word or the sender's: ask again soon rather than
        // when the sender would.
        const ZmTimeoutKept kept(zs, reask);
        if (step == Step::header) {
            const int header = zgethdr(zs, zs.rx_header);
            if (header == ZM_TIMEOUT)
                reask_wait(reask);
            switch (header) {
            case ZNAK:
            case ZM_TIMEOUT:
                // No subpacket follows either: ask again at once.
                if (--n < 0)
                    return ZM_ERROR;
                step = Step::ask;
                break;
            case ZFILE:
                zrdata(zs, r.buffer, kZmReceiveMax);
                step = Step::ask;
                break;
            case ZEOF:
                // One sent before our last ZRPOS reached the sender.
                if (zs.rx_pos != r.file_pos) {
                    if (--n < 0)
                        return ZM_ERROR;
                    break;
                }
                return zrecv_close() ? ZEOF : ZM_ERROR;
            case ZM_ERROR:
                if (--n < 0)
                    return ZM_ERROR;
                zrecv_attention();
                step = Step::ask;
                break;
            case ZSKIP:
                received_file_abandon(r.received);
                return ZSKIP;
            case ZDATA:
                if (zs.rx_pos != r.file_pos) {
                    if (--n < 0)
                        return ZM_ERROR;
                    zrecv_attention();
                    step = Step::ask;
                } else {
                    step = Step::data;
                }
                break;
            default: return ZM_ERROR;
            }
            continue;
        }
        const int c = zrdata(zs, r.buffer, kZmReceiveMax);
        switch (c) {
        case ZM_ERROR:
            if (--n < 0)
                return ZM_ERROR;
            zrecv_attention();
            step = Step::ask;
            break;
        case ZM_TIMEOUT:
            if (--n < 0)
                return ZM_ERROR;
            reask_wait(reask);
            step = Step::ask;
            break;
        case GOTCRCW:
        case GOTCRCQ:
        case GOTCRCG:
        case GOTCRCE:
            n = kFileRetries;
            reask = kReaskFirstTenths;
            if (!putsec(r.buffer, zs.rx_count) || (c != GOTCRCG && !flush_file()))
                return ZM_ERROR;
            r.file_pos += std::uint32_t(zs.rx_count);
            if (c == GOTCRCW || c == GOTCRCQ) {
                zsetpos(zs, r.file_pos);
                zshhdr(zs, ZACK, zs.tx_header);
                if (c == GOTCRCW)
                    zsendline(zs, kXon);
            }
            if (c == GOTCRCW || c == GOTCRCE)
                step = Step::header;
            break;
        case ZCAN:
        case ZM_CARRIER_LOST: return ZM_ERROR;
        default: step = Step::header; break;
        }
    }
}

// The files after the first ZFILE: 0 when the sender closed the session.
int zrecv_files()
{
    for (;;) {
        const int c = rzfile();
        if (c != ZEOF && c != ZSKIP)
            return ZM_ERROR;
        const int next = zrecv_start();
        if (next == ZCOMPL)
            return 0;
        if (next != ZFILE)
            return ZM_ERROR;
    }
}

}  // namespace

int zmodem_receive(Hwnd dialog, const char* target_dir, int text, ExistingFiles existing)
{
    zm_receiver = {};
    ZmReceiver& r = zm_receiver;
    ZmSession& zs = r.zs;
    r.existing = existing;
    zs.dialog = dialog;
    zs.rx_timeout = kReceiveTimeout;
    r.target_dir = target_dir ? target_dir : "";
    r.text_flag = text != 0;
    zlinemode(zs, 1);
    const int start = zrecv_start();
    const bool ok = start == ZCOMPL || (start == ZFILE && zrecv_files() == 0);
    if (!ok) {
        // What the reads made of the user's Cancel would blame the sender.
        if (transfer.transfer_abort)
            zmessage(zs, "User Canceled");
        received_file_abandon(r.received);
        zcancel(zs);
        zm_settle(zs);
        zlinemode(zs, 0);
        return transfer.transfer_abort ? -1 : 0;
    }
    zlinemode(zs, 0);
    return 1;
}

}  // namespace zem
