#include "transfer/kermit_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "comm/com_port.h"
#include "transfer/file_list_read.h"
#include "transfer/kermit_attributes.h"
#include "transfer/received_file.h"
#include "transfer/received_name.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_line.h"

namespace zem {

KermitOperation kermit_op;

namespace {

constexpr std::uint32_t kFinishPauseMs = 2000;
constexpr int kAnswerBeforeErrorSecs = 2;
// How long the packets of a windowed peer are passed over after a Cancel.
constexpr std::uint32_t kPassOverMs = 2000;
// Beyond the time the window's packets take on the line, how long a packet
// sent again may take to reach the peer and be answered.
constexpr std::uint32_t kEchoSlackMs = 1000;
constexpr int kPacketOverhead = 10;  // mark, header, check, terminator
// Sending with a window: the data of the first packets, and the clean
// answers in a row before the packets grow once there was trouble.
constexpr int kWindowFirstData = 64;
constexpr int kCleanBeforeLonger = 2;

KermitPacket& incoming = kermit_op.incoming;

int next_seq(int seq) { return (seq + 1) % kSeqModulus; }
int previous_seq(int seq) { return (seq + kSeqModulus - 1) % kSeqModulus; }

void advance()
{
    kermit.seq = next_seq(kermit.seq);
    kermit.tries = 0;
    kermit.damaged = 0;
}

// Counts an attempt at the current packet; false once they are used up.
bool attempt()
{
    if (kermit.tries > kMaxRetries)
        return false;
    ++kermit.tries;
    return true;
}

bool attempt_again()
{
    if (kermit.old_tries > kMaxRetries)
        return false;
    ++kermit.old_tries;
    kermit.tries = 0;
    kermit.damaged = 0;
    return true;
}

void receive()
{
    incoming.type = kermit_receive_packet(incoming.length, incoming.seq, incoming.data);
}

// A wait for one packet shorter than the peer's time-out.
void receive_within(std::uint32_t ms)
{
    kermit.wait_ms = ms;
    receive();
    kermit.wait_ms = 0;
}

// How far a sequence number is past the current packet's: under a window,
// the packet awaited or the oldest one out.
int seq_offset(int seq)
{
    return (seq - kermit.seq + kSeqModulus) % kSeqModulus;
}

// A wait for one packet that ends by the deadline, however many packets that
// bring no progress come before it: a peer whose own time-outs are shorter
// than ours must not keep our time-out from running out.
void receive_until(std::uint32_t deadline)
{
    const std::uint32_t now = clock_ms();
    if (deadline_passed(now, deadline)) {
        incoming.type = kNoPacket;
        return;
    }
    // The deadline has the packet's time on the line in it already.
    kermit.send_ms = 0;
    receive_within(deadline - now);
}

// When a packet sent now is due to be answered: the time-out the peer asked
// for, as a slow line may take that long to carry the packet and its answer,
// beyond the time the packet takes to leave.
std::uint32_t answer_due()
{
    return clock_ms() + kermit.send_ms + std::uint32_t(kermit.timeout_secs) * 1000u;
}

// The sender's wait for the answer to the packet just sent. An answer to the
// packet before is a copy that crossed ours and is passed over, so that one
// copy too many does not bring another.
void receive_answer()
{
    const std::uint32_t due = answer_due();
    receive_until(due);
    for (int i = 0; i < kMaxRetries && incoming.type == 'Y' && incoming.seq == previous_seq(kermit.seq); ++i)
        receive_until(due);
}

// A receiver's wait for the packet it expects, as one attempt at it; false
// once they are used up. Damaged copies are counted apart: they show the
// sender is there and trying under a limit of its own, which may be higher
// than ours, and a receiver that gave up first would waste them.
bool receive_attempt()
{
    if (kermit.tries > kMaxRetries || kermit.damaged > kMaxDamaged)
        return false;
    receive();
    if (incoming.type == kDamagedPacket)
        ++kermit.damaged;
    else
        ++kermit.tries;
    return true;
}

void send_empty(char type, int seq)
{
    kermit_send_packet(type, seq, 0, nullptr);
}

void show(int id, const std::string& text)
{
    ws_set_dlg_item_text(kermit_op.dialog, id, text.c_str());
}

// The peer's error message ends the transfer; it is shown, never answered.
void show_peer_error()
{
    std::string text;
    kermit_decode_text(incoming.data, incoming.length, text);
    if (text.size() > std::size_t(kMessageMax))
        text.resize(std::size_t(kMessageMax));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    // The far end's own words would pass for ours ("Canceled by user").
    show(kFieldMessage, "Far end: " + text);
    kermit_op.reported = true;
}

void report_open_failure()
{
    const std::string text = "Unable to Open '" + kermit_op.path + "'";
    kermit_report_error(text.c_str());
}

// Where an unwanted answer leads: the peer's error is shown; anything else
// ends the transfer as the protocol allows no other packet here.
char unexpected()
{
    if (incoming.type == 'E')
        show_peer_error();
    return 'A';
}

void close_list()
{
    if (kermit_op.list) {
        std::fclose(kermit_op.list);
        kermit_op.list = nullptr;
    }
}

// A peer sending with a window may still be writing the packets ahead when
// our error packet goes: they are read and passed over until it stops, so that
// it is not left blocked on a full line with the error packet unread.
void pass_over_window()
{
    if (!kermit_op.receiving || kermit.window_size <= 1)
        return;
    // The stop is under way: a Cancel pressed again does not cut it short.
    // A peer that never stops does not hold it either.
    const bool abort = transfer.transfer_abort;
    const std::uint32_t deadline = clock_ms() + kPassOverMs;
    do {
        transfer.transfer_abort = false;
        receive_within(kPassOverMs);
    } while (incoming.type != kNoPacket && incoming.type != kLineLost && !deadline_passed(clock_ms(), deadline));
    transfer.transfer_abort = abort;
}

// The file being received, if any, did not come whole.
void abandon_received_file()
{
    if (kermit.data_file == kermit_op.received.file)
        kermit.data_file = nullptr;
    received_file_abandon(kermit_op.received);
}

// The peer has sent nothing for a long while: it has gone, the line still up.
char peer_gone()
{
    kermit_report_error("No packet from the far end for 50 seconds");
    return 'A';
}

// The end of every operation that ran into an error.
int failed()
{
    abandon_received_file();
    kermit_close_file();
    close_list();
    if (!kermit_op.reported)
        kermit_report_error("Aborted");
    return 0;
}

// A peer may clear its input as it sends a packet, losing an error packet
// that came too soon: when the cancel came during a wait, the packet on its
// way is awaited first, for a moment, before the error packet goes out.
void await_answer()
{
    const int timeout = kermit.timeout_secs;
    kermit.timeout_secs = kAnswerBeforeErrorSecs;
    transfer.transfer_abort = false;
    receive();
    transfer.transfer_abort = true;
    kermit.timeout_secs = timeout;
}

int aborted()
{
    if (incoming.type == kAbortPacket)
        await_answer();
    abandon_received_file();
    kermit_close_file();
    close_list();
    kermit_report_error("Aborted by User");
    return -1;
}

// Two seconds for the server to settle before the Finish, the dialog alive.
bool pause_before_finish()
{
    const std::uint32_t deadline = clock_ms() + kFinishPauseMs;
    while (!deadline_passed(clock_ms(), deadline)) {
        kermit_yield();
        if (transfer.transfer_abort)
            return false;
        ws_wait(-1, WaitFor::input, deadline);
    }
    return true;
}

// The end of a send or get that worked.
int completed()
{
    close_list();
    if (kermit_op.finish) {
        if (!pause_before_finish())
            return aborted();
        kermit_finish();
    }
    return 1;
}

// --- sending ---------------------------------------------------------------

// One at a time, a refusal of the packet after says the peer has this one;
// a peer that takes a window refuses packets ahead that it has not had yet.
bool acknowledged()
{
    return (incoming.type == 'Y' && incoming.seq == kermit.seq) ||
           (kermit.window_size == 1 && incoming.type == 'N' && incoming.seq == next_seq(kermit.seq));
}

bool worth_resending()
{
    return incoming.type == 'Y' || incoming.type == 'N' || incoming.type == kNoPacket ||
           incoming.type == kDamagedPacket;
}

char send_init()
{
    if (!attempt())
        return 'A';
    kermit_drain_input();
    // The Send-Init and its answer use the type 1 check, whatever comes after.
    kermit.check_used = 1;
    std::uint8_t params[16];
    const int length = kermit_init_params(params);
    kermit_send_packet('S', kermit.seq, length, params);
    receive_answer();
    if (incoming.type == 'Y' && incoming.seq == kermit.seq) {
        kermit_accept_params(incoming.data, incoming.length);
        kermit.check_used = kermit.check_requested;
        // Packets sent a window ahead start short (see send_window).
        if (kermit.window_size > 1)
            kermit.data_limit = std::min(kWindowFirstData, kermit_data_capacity());
        advance();
        return 'F';
    }
    return worth_resending() ? 'S' : unexpected();
}

// Encodes the next data: state D with it, Z at the end of the file.
char next_data()
{
    const int length = kermit_fill_data(kermit_op.send_data);
    if (length == kFillError) {
        kermit_report_error("File I/O Error");
        return 'A';
    }
    if (length == kFillEnd)
        return 'Z';
    kermit_op.send_length = length;
    kermit_op.may_shorten = true;
    return 'D';
}

// The byte count, and the percentage once the file's size is known.
void show_progress(std::int64_t bytes)
{
    show(kFieldBytes, std::to_string(bytes));
    if (kermit_op.file_size <= 0)
        return;
    const int percent = transfer_percent(bytes, kermit_op.file_size);
    if (percent != kermit_op.last_percent) {
        ws_set_dlg_item_short(kermit_op.dialog, kFieldPercent, percent, false);
        kermit_op.last_percent = percent;
    }
}

// One state of the send machine: its packet goes out, and the answer gives
// the next state (from `acknowledged_to` once the peer has it), the same
// state again to resend, or A. The state is the packet's type letter, but
// for the attributes, as A is the end.
template <typename Next>
char send_state(char type, int length, const std::uint8_t* data, Next acknowledged_to)
{
    const char state = type == 'A' ? 'T' : type;
    if (!attempt())
        return 'A';
    kermit_send_packet(type, kermit.seq, length, data);
    receive_answer();
    if (acknowledged()) {
        advance();
        return acknowledged_to();
    }
    return worth_resending() ? state : unexpected();
}

// Opens the next file of the batch and shows it.
bool open_send_file()
{
    if (!kermit_open_send_file(kermit_op.path.c_str())) {
        report_open_failure();
        return false;
    }
    show(kFieldFileName, kermit_op.path);
    show(kFieldBytes, "");
    show(kFieldPercent, "");
    show(kFieldMessage, "");
    kermit.file_bytes = 0;
    kermit_op.last_percent = -1;
    std::error_code error;
    const auto size = std::filesystem::file_size(kermit_op.path, error);
    kermit_op.file_size = error ? 0 : std::int64_t(size);
    return true;
}

char start_data();

char send_file_header()
{
    if (!kermit.data_file && !open_send_file())
        return 'A';
    const std::size_t slash = kermit_op.path.find_last_of('/');
    const std::string name = slash == std::string::npos ? kermit_op.path : kermit_op.path.substr(slash + 1);
    std::uint8_t data[kPacketBufferSize];
    const int length = kermit_encode_text(name, data, kermit_data_capacity());
    return send_state('F', length, data, [] { return kermit.attributes_on ? 'T' : start_data(); });
}

// The file's type as chosen, its length and date, in an A packet. The
// receiver may refuse the file in its answer; it is then ended at once and
// discarded.
char send_attributes()
{
    KermitAttributes attributes;
    attributes.binary = kermit.binary_mode ? 1 : 0;
    attributes.length = kermit_op.file_size;
    attributes.date = kermit_file_date(kermit_op.path);
    std::uint8_t data[kPacketBufferSize];
    const int length = kermit_put_attributes(attributes, data, kermit_data_capacity());
    return send_state('A', length, data, [] {
        if (incoming.length > 0 && incoming.data[0] == 'N') {
            kermit_op.discard = true;
            return 'Z';
        }
        return start_data();
    });
}

// After a clean run the packets grow back a quarter at a time.
void lengthen_data()
{
    if (kermit.data_limit == 0)
        return;
    kermit.data_limit += kermit.data_limit / 4;
    if (kermit.data_limit >= kermit_data_capacity())
        kermit.data_limit = 0;
}

// A data packet that did not get through: the line is bad for packets of
// its length, so the next ones are half as long.
void shorten_data()
{
    kermit.data_limit = std::max(kShortestData, kermit_op.send_length / 2);
}

// A data packet that did not get through goes again. When the peer has said
// it does not have it, in answer to the copy just sent, the same data goes
// again from the same place in the file in a shorter packet, the rest
// following in the next. The peer answers each packet that reaches it once
// (a damaged answer is still that answer), and refuses on its own only after
// a silence of its time-out: once we waited out ours, or heard an answer to
// an older copy, a refusal may have crossed the copy sent, which the peer
// may yet take; it would take a shorter copy for the one it has, so the data
// goes again in the same cut until the packet is acknowledged. Every copy
// after the first has all its controls prefixed.
char resend_data()
{
    const bool refused = incoming.type == 'N' && incoming.seq == kermit.seq;
    const bool damaged = incoming.type == kDamagedPacket;
    if (refused || damaged || incoming.type == kNoPacket)
        shorten_data();
    // A refusal that comes before the packet has left the line is the
    // peer's time-out crossing it, not its answer.
    if (refused && !com_tx_empty())
        kermit_op.may_shorten = false;
    if (!refused && !damaged)
        kermit_op.may_shorten = false;
    if (refused && kermit_op.may_shorten && kermit_op.send_length > kermit.data_limit) {
        kermit_rewind_data();
        if (const char state = next_data(); state != 'D')
            return state;
    }
    // A receiver may have refused it for a control it carried bare.
    kermit_op.send_length = kermit_prefix_controls(kermit_op.send_data, kermit_op.send_length);
    return 'D';
}

char send_file_data()
{
    if (!attempt())
        return 'A';
    kermit_send_packet('D', kermit.seq, kermit_op.send_length, kermit_op.send_data);
    receive_answer();
    if (acknowledged()) {
        advance();
        lengthen_data();
        show_progress(kermit.file_bytes);
        return next_data();
    }
    return worth_resending() ? resend_data() : unexpected();
}

// --- sending with a window ----------------------------------------------------
//
// A peer that takes a window has packets sent ahead of its answers. A packet
// that goes again carries the same data (its controls all prefixed): the
// peer may hold the first copy, and data sent again in a different cut would
// be taken twice. So the length adapts for new packets only: they start
// short and grow a quarter after each clean answer, and trouble halves the
// next ones. Until the first trouble
// they go out a window ahead; after it, a window ahead only at full length,
// on a line that carries them again, and shorter ones one at a time, growing
// after two clean answers in a row, so that none is sent longer than the
// line has just shown it takes.

KermitOperation::WindowSlot& window_slot(int offset)
{
    return kermit_op.window[(kermit.seq + offset) % kSeqModulus];
}

char start_window()
{
    kermit_op.window_out = 0;
    kermit_op.window_file_end = false;
    kermit_op.window_moved_at = clock_ms();
    return 'W';
}

// After the file header: data one packet at a time, or a window ahead.
char start_data()
{
    return kermit.window_size > 1 ? start_window() : next_data();
}

// How long the peer may go on answering what it had before a packet sent
// again reaches it: the window's packets on the line, twice, and a moment;
// never so long that its own time-outs, which refuse the packet again when
// the copy was lost too, go unheard.
std::uint32_t window_echo_ms()
{
    int bytes = 0;
    for (int i = 0; i < kermit_op.window_out; ++i)
        bytes += window_slot(i).length + kPacketOverhead;
    return std::min(2 * kermit_transmit_ms(bytes) + kEchoSlackMs, std::uint32_t(kermit.timeout_secs) * 500u);
}

// Sends the packet out at the offset again; false once its tries are used up.
bool window_resend(int offset)
{
    KermitOperation::WindowSlot& slot = window_slot(offset);
    if (slot.tries > kMaxRetries)
        return false;
    ++slot.tries;
    slot.order = ++kermit_op.sent_order;
    slot.echo_until = clock_ms() + window_echo_ms();
    slot.length = kermit_prefix_controls(slot.data, slot.length);
    kermit_send_packet('D', (kermit.seq + offset) % kSeqModulus, slot.length, slot.data);
    slot.due = answer_due();
    return true;
}

// A peer that takes a window refuses a missing packet again at each packet
// after it that comes, so one loss brings a run of refusals, and damage to
// them: those that come before the copy sent again can have reached the
// peer answer the same loss, and bring no copy and cost no try. A packet
// sent after that copy and acknowledged shows the peer is past it.
bool answers_the_same_loss(const KermitOperation::WindowSlot& slot)
{
    return slot.tries > 1 && kermit_op.heard_order < slot.order && !deadline_passed(clock_ms(), slot.echo_until);
}

// Encodes and sends the next packet of the file; false on a read error
// (reported).
bool window_send_next()
{
    KermitOperation::WindowSlot& slot = window_slot(kermit_op.window_out);
    const int length = kermit_fill_data(slot.data);
    if (length == kFillError) {
        kermit_report_error("File I/O Error");
        return false;
    }
    if (length == kFillEnd) {
        kermit_op.window_file_end = true;
        return true;
    }
    slot.held = true;
    slot.tries = 1;
    slot.order = ++kermit_op.sent_order;
    slot.length = length;
    slot.bytes = kermit.file_bytes;
    kermit_send_packet('D', (kermit.seq + kermit_op.window_out) % kSeqModulus, length, slot.data);
    slot.due = answer_due();
    ++kermit_op.window_out;
    return true;
}

// The oldest packets, once answered, leave the window.
void window_slide()
{
    std::int64_t bytes = -1;
    while (kermit_op.window_out > 0 && !window_slot(0).held) {
        bytes = window_slot(0).bytes;
        advance();
        --kermit_op.window_out;
        kermit_op.window_moved_at = clock_ms();
    }
    if (bytes >= 0)
        show_progress(bytes);
}

// The oldest packet still unanswered: the one a silence or a damaged answer
// is taken to be about.
int window_oldest_unanswered()
{
    int offset = 0;
    while (offset < kermit_op.window_out && !window_slot(offset).held)
        ++offset;
    return offset;
}

// A packet went again: the next new ones are half as long as it was.
void window_trouble(int offset)
{
    kermit.data_limit = std::max(kShortestData, window_slot(offset).length / 2);
    kermit_op.clean_answers = 0;
    kermit_op.window_trouble = true;
}

void window_clean_answer()
{
    if (++kermit_op.clean_answers < (kermit_op.window_trouble ? kCleanBeforeLonger : 1))
        return;
    kermit_op.clean_answers = 0;
    lengthen_data();
}

// Packets that may be out at once.
int window_limit()
{
    return kermit.data_limit == 0 || !kermit_op.window_trouble ? kermit.window_size : 1;
}

// Data packets go out until the window is full (or one, while they are
// short after trouble), and each answer frees its own. A refusal sends the
// packet refused again, a damaged answer, a silence or a refusal of the
// packet after those out the oldest one unanswered. Refusals of packets
// further ahead are passed over.
char send_window()
{
    while (!kermit_op.window_file_end && kermit_op.window_out < window_limit()) {
        if (!window_send_next())
            return 'A';
        // Each packet may wait for room on a line nobody reads any more.
        if (transfer.transfer_abort || kermit_peer_silent())
            return 'W';
    }
    if (kermit_op.window_out == 0)
        return 'Z';
    // A peer that answers on and on while the oldest packet never gets
    // through has had all the tries of one packet.
    const std::uint32_t tries_ms = std::uint32_t(kMaxRetries + 1) * std::uint32_t(kermit.timeout_secs) * 1000u;
    if (deadline_passed(clock_ms(), kermit_op.window_moved_at + tries_ms))
        return 'A';
    // The oldest packet unanswered goes again once its time-out has passed,
    // whatever else the peer says meanwhile.
    receive_until(window_slot(window_oldest_unanswered()).due);
    const int offset = seq_offset(incoming.seq);
    const bool in_window = offset < kermit_op.window_out;
    int resend = -1;
    switch (incoming.type) {
    case 'Y':
        if (in_window && window_slot(offset).held) {
            KermitOperation::WindowSlot& slot = window_slot(offset);
            slot.held = false;
            kermit_op.heard_order = std::max(kermit_op.heard_order, slot.order);
            if (slot.tries == 1)
                window_clean_answer();
        }
        break;
    case 'N':
        if (in_window && window_slot(offset).held && !answers_the_same_loss(window_slot(offset)))
            resend = offset;
        // The packet after all those out, as a peer asks on its own time-out
        // when it has them all: an answer of its was lost, and the oldest
        // one unanswered going again brings it back.
        else if (offset == kermit_op.window_out && !answers_the_same_loss(window_slot(window_oldest_unanswered())))
            resend = window_oldest_unanswered();
        break;
    case kDamagedPacket:
        if (const int oldest = window_oldest_unanswered(); !answers_the_same_loss(window_slot(oldest)))
            resend = oldest;
        break;
    case kNoPacket: resend = window_oldest_unanswered(); break;
    default: return unexpected();
    }
    if (resend >= 0) {
        window_trouble(resend);
        if (!window_resend(resend))
            return 'A';
    }
    window_slide();
    return 'W';
}

char send_end_of_file()
{
    const std::uint8_t discard[] = {'D'};
    return send_state('Z', kermit_op.discard ? 1 : 0, discard, [] {
        kermit_op.discard = false;
        kermit_close_file();
        if (next_list_path(kermit_op.list, kermit_op.path))
            return 'F';
        close_list();
        return 'B';
    });
}

// Every file has been acknowledged at its end, so the peer has it whole and
// closed: an answer to the end of the batch that never comes (the peer left
// as it answered, or the answer was lost) leaves the transfer complete.
char send_break()
{
    if (!attempt())
        return 'C';
    kermit_send_packet('B', kermit.seq, 0, nullptr);
    receive_answer();
    if (acknowledged() || incoming.type == kLineLost)
        return 'C';
    // A whole time-out of silence: the peer is gone.
    if (incoming.type == kNoPacket)
        return 'C';
    return worth_resending() ? 'B' : unexpected();
}

int send_files(const char* list_name)
{
    kermit_op.list = list_name ? std::fopen(list_name, "re") : nullptr;
    if (!kermit_op.list || !next_list_path(kermit_op.list, kermit_op.path)) {
        close_list();
        ws_message_box(kermit_op.dialog, "Unable to Access File List!", "Kermit", MB_OK | MB_WARNING);
        return 0;
    }
    // Data goes out with the CRC when the peer takes it.
    kermit.check_requested = 3;
    char state = 'S';
    for (;;) {
        switch (state) {
        case 'S': state = send_init(); break;
        case 'F': state = send_file_header(); break;
        case 'T': state = send_attributes(); break;
        case 'D': state = send_file_data(); break;
        case 'W': state = send_window(); break;
        case 'Z': state = send_end_of_file(); break;
        case 'B': state = send_break(); break;
        case 'C': return completed();
        default: return failed();
        }
        if (transfer.transfer_abort)
            return aborted();
        if (state != 'C' && state != 'A' && kermit_peer_silent())
            state = peer_gone();
        kermit_yield();
    }
}

// --- receiving -------------------------------------------------------------

// A server splits what it is asked for at blanks, unless the name is in
// braces; a name the user braced already is left as it is.
std::string server_spec(const std::string& spec)
{
    if (spec.find(' ') == std::string::npos || (spec.starts_with('{') && spec.ends_with('}')))
        return spec;
    return "{" + spec + "}";
}

void send_request(const std::string& spec)
{
    std::uint8_t data[kPacketBufferSize];
    const int length = kermit_encode_text(spec, data, kermit_data_capacity());
    kermit_send_packet('R', 0, length, data);
}

// Answers a Send-Init with our parameters.
void answer_init(int seq)
{
    std::uint8_t params[16];
    const int length = kermit_init_params(params);
    const int check = kermit.check_used;
    kermit.check_used = 1;
    kermit_send_packet('Y', seq, length, params);
    kermit.check_used = check;
}

char receive_init(const std::string* spec)
{
    if (!receive_attempt())
        return 'A';
    switch (incoming.type) {
    case 'S':
        kermit.seq = incoming.seq;
        kermit_accept_params(incoming.data, incoming.length);
        answer_init(kermit.seq);
        kermit.check_used = kermit.check_requested;
        kermit.old_tries = kermit.tries;
        advance();
        return 'F';
    case kNoPacket:
    case kDamagedPacket:
        // A server that missed the request hears it again.
        if (spec)
            send_request(*spec);
        else
            send_empty('N', kermit.seq);
        return 'R';
    default: return unexpected();
    }
}

// Opens the file a file header names, in the target directory, under a
// name nothing has.
bool open_received_file()
{
    std::string sent;
    if (!kermit_decode_text(incoming.data, incoming.length, sent))
        sent.clear();
    kermit_op.path = received_path(kermit_op.directory, received_name_in(kermit_op.directory, sent));
    if (!received_file_open(kermit_op.received, kermit_op.path, AtTarget::keep))
        return false;
    kermit_op.path = kermit_op.received.target;
    kermit.data_file = kermit_op.received.file;
    std::setvbuf(kermit.data_file, nullptr, _IOFBF, kFileBufferSize);
    return true;
}

char receive_file_header()
{
    if (!receive_attempt())
        return 'A';
    const bool current = incoming.seq == kermit.seq;
    const bool previous = incoming.seq == previous_seq(kermit.seq);
    switch (incoming.type) {
    case 'F':
        if (!current)
            return 'A';
        if (!open_received_file()) {
            report_open_failure();
            return 'A';
        }
        show(kFieldFileName, kermit_op.path);
        show(kFieldBytes, "0");
        show(kFieldPercent, "");
        show(kFieldMessage, "");
        send_empty('Y', kermit.seq);
        kermit.old_tries = kermit.tries;
        kermit.file_bytes = 0;
        kermit.binary_mode = kermit_op.binary_chosen;
        kermit_op.file_size = 0;
        kermit_op.file_date = 0;
        kermit_op.last_percent = -1;
        advance();
        return 'D';
    case 'S':
        // Our answer to the Send-Init was lost.
        if (!previous || !attempt_again())
            return 'A';
        answer_init(incoming.seq);
        return 'F';
    case 'Z':
        if (!previous || !attempt_again())
            return 'A';
        send_empty('Y', incoming.seq);
        return 'F';
    case 'B':
        if (!current)
            return 'A';
        send_empty('Y', kermit.seq);
        return 'C';
    case kNoPacket:
    case kDamagedPacket:
        send_empty('N', kermit.seq);
        return 'F';
    default: return unexpected();
    }
}

// A file's end empties the window: a packet held for it that never became
// due must not be taken, 64 packets on, for one of the next file.
void empty_window()
{
    for (KermitOperation::WindowSlot& slot : kermit_op.window)
        slot.held = false;
}

// The end of a file: put in place, or dropped when the sender says to
// discard it.
char end_received_file()
{
    empty_window();
    std::string flag;
    const bool discard = kermit_decode_text(incoming.data, incoming.length, flag) && flag == "D";
    kermit.data_file = nullptr;
    // Dated once its last bytes are out, so that nothing written changes it.
    if (!discard && kermit_op.file_date > 0 && std::fflush(kermit_op.received.file) == 0)
        kermit_set_file_date(kermit_op.received.temporary, kermit_op.file_date);
    if (discard) {
        received_file_abandon(kermit_op.received);
    } else if (!received_file_commit(kermit_op.received)) {
        kermit_report_error("File I/O Error");
        return 'A';
    } else if (kermit_op.received.target != kermit_op.path) {
        kermit_op.path = kermit_op.received.target;
        show(kFieldFileName, kermit_op.path);
    }
    send_empty('Y', kermit.seq);
    advance();
    return 'F';
}

// The sender's word on the file: its type rules how its data is stored,
// its length gives the percentage and its date the file's.
char take_attributes()
{
    const KermitAttributes a = kermit_read_attributes(incoming.data, incoming.length);
    if (a.binary >= 0)
        kermit.binary_mode = a.binary == 1;
    if (a.length > 0)
        kermit_op.file_size = a.length;
    kermit_op.file_date = a.date;
    send_empty('Y', kermit.seq);
    kermit.old_tries = kermit.tries;
    advance();
    return 'D';
}

// Writes one data packet's data; false when that failed (reported).
bool store_data(const std::uint8_t* data, int length)
{
    const int stored = kermit_store_data(data, length);
    if (stored <= 0) {
        kermit_report_error("File I/O Error");
        return false;
    }
    return true;
}

// A data packet while the sender may send a window ahead of our answers.
// Each packet is acknowledged as it comes; one that comes ahead of the
// packet awaited is kept until that one is in, which is refused once so
// that the sender sends it again at once. The early packets are good ones
// and no attempts at the awaited packet.
char receive_data_in_window()
{
    const int ahead = seq_offset(incoming.seq);
    if (ahead == 0) {
        if (!store_data(incoming.data, incoming.length))
            return 'A';
        send_empty('Y', kermit.seq);
        kermit.old_tries = kermit.tries;
        advance();
        for (auto* early = &kermit_op.window[kermit.seq]; early->held; early = &kermit_op.window[kermit.seq]) {
            early->held = false;
            if (!store_data(early->data, early->length))
                return 'A';
            advance();
        }
        show_progress(kermit.file_bytes);
        return 'D';
    }
    --kermit.tries;
    if (ahead < kermit.window_size) {
        KermitOperation::WindowSlot& early = kermit_op.window[incoming.seq];
        if (!early.held) {
            early.held = true;
            early.length = incoming.length;
            std::memcpy(early.data, incoming.data, std::size_t(incoming.length));
        }
        send_empty('Y', incoming.seq);
        if (kermit_op.refused_seq != kermit.seq) {
            send_empty('N', kermit.seq);
            kermit_op.refused_seq = kermit.seq;
        }
        return 'D';
    }
    // One acknowledged before, whose answer was lost.
    if (ahead >= kSeqModulus - kermit.window_size) {
        send_empty('Y', incoming.seq);
        return 'D';
    }
    return 'A';
}

char receive_file_data()
{
    if (!receive_attempt())
        return 'A';
    const bool current = incoming.seq == kermit.seq;
    const bool previous = incoming.seq == previous_seq(kermit.seq);
    if (kermit.window_size > 1 && incoming.type == 'D')
        return receive_data_in_window();
    switch (incoming.type) {
    case 'D':
        if (current) {
            const int stored = kermit_store_data(incoming.data, incoming.length);
            if (stored < 0) {
                send_empty('N', kermit.seq);
                return 'D';
            }
            if (stored == 0) {
                kermit_report_error("File I/O Error");
                return 'A';
            }
            send_empty('Y', kermit.seq);
            show_progress(kermit.file_bytes);
            kermit.old_tries = kermit.tries;
            advance();
            return 'D';
        }
        [[fallthrough]];
    case 'A':
        if (incoming.type == 'A' && current)
            return take_attributes();
        [[fallthrough]];
    case 'F':
        // A packet again whose acknowledgement was lost: acknowledged again,
        // never written twice.
        if (!previous || !attempt_again())
            return 'A';
        send_empty('Y', incoming.seq);
        return 'D';
    case 'Z':
        if (current)
            return end_received_file();
        // Sent ahead while data packets before it are still missing.
        if (kermit.window_size > 1 && seq_offset(incoming.seq) < kermit.window_size) {
            --kermit.tries;
            send_empty('N', kermit.seq);
            return 'D';
        }
        return 'A';
    case kNoPacket:
    case kDamagedPacket:
        send_empty('N', kermit.seq);
        return 'D';
    default: return unexpected();
    }
}

int receive_files(const std::string* spec)
{
    kermit_op.receiving = true;
    if (spec) {
        kermit_drain_input();
        send_request(*spec);
    }
    char state = 'R';
    for (;;) {
        switch (state) {
        case 'R': state = receive_init(spec); break;
        case 'F': state = receive_file_header(); break;
        case 'D': state = receive_file_data(); break;
        case 'C': return completed();
        default: return failed();
        }
        if (transfer.transfer_abort)
            return aborted();
        if (state != 'C' && state != 'A' && kermit_peer_silent())
            state = peer_gone();
        kermit_yield();
    }
}

}  // namespace

void kermit_report_error(const char* text)
{
    ws_set_dlg_item_text(kermit_op.dialog, kFieldMessage, text);
    std::uint8_t data[kPacketBufferSize];
    const int length = kermit_encode_text(text, data, kermit_data_capacity());
    kermit_send_packet('E', kermit.seq, length, data);
    kermit_op.reported = true;
    pass_over_window();
}

int kermit_finish()
{
    // A server command starts a transaction of its own.
    kermit.seq = 0;
    kermit.check_used = 1;
    kermit_drain_input();
    const std::uint8_t finish[] = {'F'};
    kermit_send_packet('G', kermit.seq, 1, finish);
    receive();
    if (incoming.type == 'E')
        show_peer_error();
    return incoming.type == 'Y' && incoming.seq == kermit.seq ? 1 : 0;
}

namespace {

int run_operation(int code, const char* file)
{
    switch (code) {
    case kKermitSendText:
    case kKermitSendBinary: return send_files(file);
    case kKermitReceiveText:
    case kKermitReceiveBinary: return receive_files(nullptr);
    case kKermitGetText:
    case kKermitGetBinary: {
        const std::string spec = server_spec(file ? file : "");
        return receive_files(&spec);
    }
    default: {
        const int acknowledged = kermit_finish();
        return transfer.transfer_abort ? -1 : acknowledged;
    }
    }
}

}  // namespace

int kermit_transfer(Hwnd dialog, int op, const char* directory, const char* file)
{
    const int code = op & 0x0F;
    if (code < kKermitSendText || code > kKermitFinish)
        return 0;
    // Kermit Finish runs without a dialog whose Start would have made it one.
    const LineReader reader;
    kermit_close_file();
    close_list();
    kermit = {};
    kermit_op = {};
    kermit.binary_mode = code == kKermitSendBinary || code == kKermitReceiveBinary || code == kKermitGetBinary;
    kermit_op.binary_chosen = kermit.binary_mode;
    kermit_op.dialog = dialog;
    kermit_op.finish = (op & kKermitAndFinish) != 0;
    kermit_op.directory = directory ? directory : "";
    kermit.heard_at = clock_ms();
    // Every byte passes as it came while the operation runs: under software
    // flow a stray XOFF from the line would stop our output, and the error
    // packet of a Cancel with it. A set-up that fails leaves the line as it
    // was, which may still serve.
    transfer_flow_setup(dialog);
    const int result = run_operation(code, file);
    transfer_flow_restore(dialog);
    return result;
}

}  // namespace zem
