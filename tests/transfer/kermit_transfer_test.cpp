// The send and receive machines against a scripted peer on the mem: line,
// with the simulated clock: what a real peer cannot be made to do.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "kermit_dialog.h"
#include "kermit_peer.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_flags.h"

namespace zem::test {
namespace {

const std::string kPeerInit = "~* @-#Y3~\"";  // the peer's Send-Init: CRC, repeat counts, long packets

std::string all_values()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += char(i);
    return s;
}

// What a peer with repeat counts makes of our data.
std::string decoded(const std::string& data)
{
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        int count = 1;
        if (data[i] == '~') {
            count = static_cast<unsigned char>(data[++i]) - 32;
            ++i;
        }
        char c = data[i];
        if (c == '#') {
            c = data[++i];
            const int low = static_cast<unsigned char>(c) & 0x7F;
            if ((low >= 0x40 && low <= 0x5F) || low == 0x3F)
                c = char(c ^ 0x40);
        }
        out.append(std::size_t(count), c);
    }
    return out;
}

class KermitMachineTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        std::filesystem::create_directory(path("dl"));
        peer_.emplace();
    }
    void TearDown() override
    {
        peer_.reset();
        TempDirTest::TearDown();
    }

    KermitPeer& peer() { return *peer_; }

    // The packets a sender sends for the files: a Send-Init, then each
    // file's header, data and end, then the end of the batch.
    std::vector<std::string> sender_script(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<std::string> script = {wire_packet('S', 0, kPeerInit, 1)};
        int seq = 1;
        for (const auto& [name, data] : files) {
            script.push_back(wire_packet('F', seq++ % 64, name, 3));
            if (!data.empty())
                script.push_back(wire_packet('D', seq++ % 64, data, 3));
            script.push_back(wire_packet('Z', seq++ % 64, "", 3));
        }
        script.push_back(wire_packet('B', seq % 64, "", 3));
        return script;
    }

    KermitRun receive(int op = kKermitReceiveBinary)
    {
        directory_ = path("dl");
        return run_kermit_dialog({op, directory_.c_str(), nullptr});
    }

    KermitRun send(const std::vector<std::string>& files, int op = kKermitSendBinary)
    {
        list_ = path("FLlist");
        std::ofstream out(list_);
        for (const std::string& f : files)
            out << f << "\n";
        out.close();
        return run_kermit_dialog({op, nullptr, list_.c_str()});
    }

    std::string types() const
    {
        std::string t;
        for (const WirePacket& p : peer_->received)
            t += p.type;
        return t;
    }

    int count(char type) const
    {
        int n = 0;
        for (const WirePacket& p : peer_->received)
            n += p.type == type;
        return n;
    }

    std::optional<KermitPeer> peer_;
    std::string directory_, list_;
};

// --- receiving -------------------------------------------------------------

struct HostileName {
    const char* sent;
    const char* stored;
};

const HostileName kHostileNames[] = {
    {"../x", "x"},
    {"/etc/passwd", "passwd"},
    {"..\\X.BAT", "x.bat"},
    {"c:\\x.bat", "x.bat"},
    {"Notes#1~&.TXT", "notes#1~&.txt"},
    {".", "received.1"},
    {"..", "received.1"},
    {"dir/", "received.1"},
};

class KermitHostileNameTest : public KermitMachineTest, public ::testing::WithParamInterface<HostileName> {};

TEST_P(KermitHostileNameTest, StaysInTheTargetDirectory)
{
    const HostileName& c = GetParam();
    std::string sent;
    for (char ch : std::string(c.sent))
        sent += (ch == '#' || ch == '~' || ch == '&') ? std::string("#") + ch : std::string(1, ch);
    peer().play(sender_script({{sent, "payload"}}));
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(file_text(path("dl/") + c.stored), "payload");
    EXPECT_EQ(r.file, path("dl/") + c.stored);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("dl")), {}), 1);
    EXPECT_FALSE(std::filesystem::exists(path("x")));
}

// A name that leaves nothing takes a fresh one, and the batch goes on.
TEST_F(KermitMachineTest, NamesThatLeaveNothingDoNotEndTheBatch)
{
    make_file(path("dl/received.1"), "old");
    peer().play(sender_script({{"..", "one"}, {"sub/", "two"}, {"last", "three"}}));
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(file_text(path("dl/received.1")), "old");
    EXPECT_EQ(file_text(path("dl/received.2")), "one");
    EXPECT_EQ(file_text(path("dl/received.3")), "two");
    EXPECT_EQ(file_text(path("dl/last")), "three");
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitHostileNameTest, ::testing::ValuesIn(kHostileNames),
                         [](const auto& info) {
                             std::string n;
                             for (char ch : std::string(info.param.sent))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n + std::to_string(info.index);
                         });

TEST_F(KermitMachineTest, LinkInTheTargetDirectoryIsNotFollowed)
{
    make_file(path("outside"), "keep");
    std::filesystem::create_symlink(path("outside"), path("dl/a.txt"));
    peer().play(sender_script({{"a.txt", "new data"}}));
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(file_text(path("outside")), "keep");
    EXPECT_EQ(file_text(path("dl/0.txt")), "new data");
}

// Our acknowledgement was lost: the same packet comes again and is
// acknowledged again, not written twice.
TEST_F(KermitMachineTest, RepeatedDataIsNotWrittenTwice)
{
    std::vector<std::string> script = sender_script({{"twice.bin", "abc"}});
    script.insert(script.begin() + 3, script[2]);  // D 2 again
    peer().play(script);
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(file_text(path("dl/twice.bin")), "abc");
    EXPECT_EQ(r.bytes, "3");
    EXPECT_EQ(peer().bad_checks, 0);
}

// The Send-Init answer was lost: the peer sends its Send-Init again, and it
// is answered again with the type 1 check.
TEST_F(KermitMachineTest, RepeatedSendInitIsAnsweredAgain)
{
    const std::vector<std::string> script = sender_script({{"a.bin", "data"}});
    int answers = 0;
    std::size_t next = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'Y' && p.seq == 0 && ++answers == 1) {
            peer().push(script[0]);  // as if our answer never came
            return;
        }
        if (p.type == 'Y')
            ++next;
        peer().check = 3;
        if (next < script.size())
            peer().push(script[next]);
    };
    peer().push(script[0]);
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(file_text(path("dl/a.bin")), "data");
    EXPECT_EQ(peer().bad_checks, 0);
}

TEST_F(KermitMachineTest, ShortOrMalformedSendInit)
{
    for (const std::string& init : {std::string(""), std::string("~"), std::string("\x7F\x7F\x7F\x7F\x7F")}) {
        peer().received.clear();
        std::filesystem::remove_all(path("dl"));
        std::filesystem::create_directory(path("dl"));
        std::vector<std::string> script = {wire_packet('S', 0, init, 1), wire_packet('F', 1, "m.bin", 1),
                                           wire_packet('D', 2, "~#x", 1), wire_packet('Z', 3, "", 1),
                                           wire_packet('B', 4, "", 1)};
        peer().play(script, 1);
        const KermitRun r = receive();
        EXPECT_EQ(r.result, 1) << init;
        // Without the peer's REPT there are no repeat counts: "~" is data.
        EXPECT_EQ(file_text(path("dl/m.bin")), "~x");
        EXPECT_EQ(peer().bad_checks, 0);
    }
}

TEST_F(KermitMachineTest, DiscardedFileIsRemoved)
{
    std::vector<std::string> script = sender_script({{"gone.bin", "partial"}});
    script[3] = wire_packet('Z', 3, "D", 3);
    peer().play(script);
    EXPECT_EQ(receive().result, 1);
    EXPECT_FALSE(std::filesystem::exists(path("dl/gone.bin")));
}

TEST_F(KermitMachineTest, TextModeStoresLfLineEnds)
{
    peer().play(sender_script({{"t.txt", "one#M#Jtwo#M#J\xC3\xA9#M#J"}}));
    EXPECT_EQ(receive(kKermitReceiveText).result, 1);
    EXPECT_EQ(file_text(path("dl/t.txt")), "one\ntwo\n\xC3\xA9\n");
}

// The peer's error is shown and ends the transfer; it is not answered with
// an error of our own.
TEST_F(KermitMachineTest, PeersErrorIsShownNotAnswered)
{
    std::vector<std::string> script = sender_script({{"e.bin", "abc"}});
    script[3] = wire_packet('E', 3, "Disk full #1", 3);
    peer().play(script);
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, "Far end: Disk full 1");
    EXPECT_EQ(count('E'), 0);
}

// Silence on the line: waits of the peer's time-out, each answered with a
// refusal, until 50 s have passed without a packet, counted right across
// the wrap of the 32-bit clock.
TEST_F(KermitMachineTest, TimeOutsAcrossTheClockWrap)
{
    clock_state.simulated_now = 0xFFFFFFFFu - 30'000;
    const std::uint32_t start = clock_ms();
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, "No packet from the far end for 50 seconds");
    EXPECT_EQ(count('N'), 5);
    EXPECT_EQ(clock_ms() - start, 50'000u);
}

// Damage on the line: packets that come in bent are refused and come again,
// and the file arrives whole.
TEST_F(KermitMachineTest, DamagedPacketsComeAgain)
{
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += char(i * 7);
    std::string encoded;
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0x7F) < 0x20 || (b & 0x7F) == 0x7F)
            encoded += std::string("#") + char(b ^ 0x40);
        else if ((b & 0x7F) == '#' || (b & 0x7F) == '~')
            encoded += std::string("#") + char(b);
        else
            encoded += char(b);
    }
    std::vector<std::string> script = {wire_packet('S', 0, kPeerInit, 1)};
    script.push_back(wire_packet('F', 1, "bent.bin", 3));
    int seq = 2;
    for (std::size_t at = 0; at < encoded.size(); seq = (seq + 1) % 64) {
        std::size_t n = std::min<std::size_t>(500, encoded.size() - at);
        if (encoded[at + n - 1] == '#')
            --n;
        script.push_back(wire_packet('D', seq, encoded.substr(at, n), 3));
        at += n;
    }
    script.push_back(wire_packet('Z', seq, "", 3));
    script.push_back(wire_packet('B', (seq + 1) % 64, "", 3));
    std::size_t next = 0;
    int sent = 0, naks = 0;
    const auto push = [&] {
        std::string p = script[next];
        if (++sent % 3 == 0)
            p[p.size() / 2] ^= 0x04;  // every third packet on the line is bent
        peer().push(p);
    };
    peer().answer = [&](const WirePacket& p) {
        peer().check = 3;
        if (p.type == 'Y')
            ++next;
        naks += p.type == 'N';
        if (next < script.size())
            push();
    };
    push();
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(file_text(path("dl/bent.bin")), data);
    EXPECT_GT(naks, 2);
}

// A peer that sends a window ahead: a packet that comes early is
// acknowledged and kept, the one missing is refused once, and the file is
// written in order, each packet once.
TEST_F(KermitMachineTest, WindowKeepsPacketsThatComeEarly)
{
    const std::string window_init = "~* @-#Y3~&(";  // CRC, repeat counts, long packets, a window of 8
    std::vector<std::string> answers;
    peer().answer = [&](const WirePacket& p) {
        peer().check = 3;
        answers.push_back(std::string(1, p.type) + std::to_string(p.seq));
        if (p.type == 'Y' && p.seq == 0)
            peer().push(wire_packet('F', 1, "win.txt", 3));
        else if (p.type == 'Y' && p.seq == 1) {
            peer().push(wire_packet('D', 2, "first ", 3));
            peer().push(wire_packet('D', 4, "third", 3));  // the second is lost
        } else if (p.type == 'N' && p.seq == 3)
            peer().push(wire_packet('D', 3, "second ", 3));
        else if (p.type == 'Y' && p.seq == 3)
            peer().push(wire_packet('Z', 5, "", 3));
        else if (p.type == 'Y' && p.seq == 5)
            peer().push(wire_packet('B', 6, "", 3));
    };
    peer().push(wire_packet('S', 0, window_init, 1));
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(file_text(path("dl/win.txt")), "first second third");
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "N3"), 1);
    EXPECT_EQ(answers.front().substr(0, 1), "Y");
    EXPECT_EQ(peer().received.front().data.substr(9, 2), "&(");  // the window is taken
}

// A packet that came ahead of a file's end is not that file's: it leaves
// the window with the file, and the packet of the next file that has its
// number, 64 packets later, is the one written.
TEST_F(KermitMachineTest, PacketHeldPastTheEndOfAFileIsNotWrittenLater)
{
    std::vector<WirePacket> script = {{'F', 1, "a.bin"}, {'D', 3, "stale "}, {'Z', 2, ""}, {'F', 3, "b.bin"}};
    std::string content;
    for (int i = 0; i < 66; ++i) {
        const std::string data = "p" + std::to_string(i) + " ";
        script.push_back({'D', (4 + i) % 64, data});
        content += data;
    }
    script.push_back({'Z', (4 + 66) % 64, ""});
    script.push_back({'B', (5 + 66) % 64, ""});
    std::size_t next = 0;
    peer().answer = [&](const WirePacket& p) {
        peer().check = 3;
        // The answer to the Send-Init carries its parameters.
        const bool init = p.type == 'Y' && !p.data.empty();
        if (!init && (p.type != 'Y' || next == script.size() || p.seq != script[next].seq))
            return;
        if (!init)
            ++next;
        if (next < script.size())
            peer().push(wire_packet(script[next].type, script[next].seq, script[next].data, 3));
    };
    peer().push(wire_packet('S', 0, "~* @-#Y3~&(", 1));  // a window of 8
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(file_text(path("dl/a.bin")), "");
    EXPECT_EQ(file_text(path("dl/b.bin")), content);
}

// --- sending ---------------------------------------------------------------

TEST_F(KermitMachineTest, EmptyFileInABatchGoesAsHeaderAndEnd)
{
    make_file(path("a.bin"), "first");
    make_file(path("empty.bin"), "");
    make_file(path("c.bin"), "third");
    const KermitRun r = send({path("a.bin"), path("empty.bin"), path("c.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(types(), "SFDZFZFDZB");
    EXPECT_EQ(peer().received[4].data, "empty.bin");
    EXPECT_EQ(peer().bad_checks, 0);
    EXPECT_EQ(r.file, path("c.bin"));
    EXPECT_EQ(r.percent, "100");
}

// Our Send-Init or its answer is lost: it goes again once the peer's
// time-out has passed, not before, and a data packet the peer refuses goes
// again at once.
TEST_F(KermitMachineTest, SenderRetriesLostAndRefusedPackets)
{
    make_file(path("a.bin"), std::string(5000, 'x') + all_values());
    int inits = 0, refused = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'S') {
            if (++inits == 1)
                return;  // lost
            peer().send('Y', p.seq, kPeerInit, 1);
            peer().check = 3;
        } else if (p.type == 'D' && refused++ % 2 == 0) {
            peer().send('N', p.seq);
        } else {
            peer().send('Y', p.seq);
        }
    };
    const std::uint32_t start = clock_ms();
    const KermitRun r = send({path("a.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(inits, 2);
    EXPECT_GE(clock_ms() - start, 10'000u);
    EXPECT_LT(clock_ms() - start, 11'000u);
    EXPECT_EQ(peer().bad_checks, 0);
    std::string data;
    for (std::size_t i = 0; i < peer().received.size(); ++i)
        if (peer().received[i].type == 'D' && (i + 1 == peer().received.size() || peer().received[i + 1].seq != peer().received[i].seq))
            data += peer().received[i].data;
    EXPECT_EQ(decoded(data), std::string(5000, 'x') + all_values());
}

// A slow line, whose answers take 3 s to come back, well within the peer's
// time-out of 10 s: every packet goes once, one at a time or a window ahead.
TEST_F(KermitMachineTest, SlowLineGetsEachPacketOnce)
{
    std::string content;
    for (int i = 0; i < 20'000; ++i)
        content += char(i * 13);
    make_file(path("s.bin"), content);
    for (const char* init : {kPeerInit.c_str(), "~* @-#Y3~&("}) {
        SCOPED_TRACE(init);
        peer_.emplace();
        peer().params = init;
        peer().delay_ms = 3000;
        const KermitRun r = send({path("s.bin")});
        EXPECT_EQ(r.result, 1) << r.message;
        std::map<std::pair<char, int>, int> copies;
        for (const WirePacket& p : peer().received)
            ++copies[{p.type, p.seq}];
        for (const auto& [packet, n] : copies)
            EXPECT_EQ(n, 1) << packet.first << packet.second;
        EXPECT_GT(count('D'), 10);
    }
}

// A peer that takes a window: packets go out ahead of its answers, a
// refused one goes again unchanged, and a refusal of a packet not yet sent
// (the peer naming what it expects) is passed over.
TEST_F(KermitMachineTest, WindowSendsAheadAndRefusedPacketsUnchanged)
{
    std::string content;
    for (int i = 0; i < 3000; ++i)
        content += char('a' + i % 26);
    make_file(path("w.bin"), content);
    std::vector<WirePacket> held;
    int data_packets = 0, refused_seq = -1;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'S') {
            peer().send('Y', p.seq, "~* @-#Y3~&(", 1);
            peer().check = 3;
        } else if (p.type == 'D' && ++data_packets <= 4) {
            // The first four are answered together once all are in.
            held.push_back(p);
            if (held.size() < 4)
                return;
            refused_seq = held[2].seq;
            for (const WirePacket& h : held)
                peer().send(h.seq == refused_seq ? 'N' : 'Y', h.seq);
            peer().send('N', (held[3].seq + 5) % 64);
        } else {
            peer().send('Y', p.seq);
        }
    };
    const std::uint32_t start = clock_ms();
    const KermitRun r = send({path("w.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_LT(clock_ms() - start, 1'000u);  // no wait ran out
    EXPECT_EQ(peer().bad_checks, 0);
    std::vector<std::string> copies;
    std::map<int, std::string> by_seq;
    for (const WirePacket& p : peer().received) {
        if (p.type != 'D')
            continue;
        if (p.seq == refused_seq)
            copies.push_back(p.data);
        by_seq[p.seq] = p.data;
    }
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], copies[1]);
    std::string data;
    for (const auto& [seq, d] : by_seq)
        data += d;
    EXPECT_EQ(decoded(data), content);
}

// A peer that takes a window refuses a lost packet at each packet after it,
// twice, before the copy sent again reaches it: one copy goes, the
// refusals that answer the same loss cost no tries, and the send ends well.
TEST_F(KermitMachineTest, RefusalsOfOneLossCountAsOneRetry)
{
    std::string content;
    for (int i = 0; i < 3000; ++i)
        content += char('a' + i % 26);
    make_file(path("w.bin"), content);
    int lost = -1, copies = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'S') {
            peer().send('Y', p.seq, "~* @-#Y3~&(", 1);  // a window of 8
            peer().check = 3;
        } else if (p.type == 'D' && lost < 0) {
            lost = p.seq;
        } else if (p.type == 'D' && p.seq == lost) {
            ++copies;
            peer().send('Y', p.seq);
        } else if (p.type == 'D' && copies == 0) {
            peer().send('Y', p.seq);
            peer().send('N', lost);
            peer().send('N', lost);
        } else if (p.type != 'E') {
            peer().send('Y', p.seq);
        }
    };
    const KermitRun r = send({path("w.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(copies, 1);
}

// A receiver as strict as many small Kermits: a packet that carries any byte
// below 0x20 between its mark and its end is refused. What it acknowledged
// is kept, once per packet.
struct StrictReceiver {
    std::string data;
    int refused = 0;
    int last_seq = -1;
    bool refused_last = false;
    bool retry_had_control = false;

    static bool bare_control(const std::string& s)
    {
        return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    }

    void answer(KermitPeer& peer, const WirePacket& p)
    {
        if (p.type == 'S') {
            peer.send('Y', p.seq, kPeerInit, 1);
            peer.check = 3;
            return;
        }
        if (p.type == 'E' || p.type == 'Y' || p.type == 'N')
            return;
        const bool bare = bare_control(p.data);
        if (refused_last && bare)
            retry_had_control = true;
        refused_last = bare;
        if (bare) {
            ++refused;
            peer.send('N', p.seq);
            return;
        }
        if (p.type == 'D' && p.seq != last_seq)
            data += p.data;
        if (p.type == 'D')
            last_seq = p.seq;
        peer.send('Y', p.seq);
    }
};

std::string every_value_mixed()
{
    std::string content;
    for (int i = 0; i < 40; ++i)
        content += all_values() + std::string(std::size_t(i), char(i * 7));
    return content;
}

// With the defaults every control goes prefixed: nothing is refused.
TEST_F(KermitMachineTest, StrictReceiverTakesEveryByteValue)
{
    const std::string content = every_value_mixed();
    make_file(path("all.bin"), content);
    StrictReceiver strict;
    peer().answer = [&](const WirePacket& p) { strict.answer(peer(), p); };
    const KermitRun r = send({path("all.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(strict.refused, 0);
    EXPECT_EQ(decoded(strict.data), content);
}

// Minimal prefixing is the user's choice: the strict receiver refuses the
// first copy of a packet with a bare control, and the copy sent again is
// fully prefixed, so the file still arrives whole.
TEST_F(KermitMachineTest, MinimalPrefixingSendsARefusedPacketFullyPrefixed)
{
    settings.kermit_prefixing = 1;
    const std::string content = every_value_mixed();
    make_file(path("all.bin"), content);
    StrictReceiver strict;
    peer().answer = [&](const WirePacket& p) { strict.answer(peer(), p); };
    const KermitRun r = send({path("all.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_GT(strict.refused, 0);
    EXPECT_FALSE(strict.retry_had_control);
    EXPECT_EQ(decoded(strict.data), content);
}

// With attributes offered both ways, each file's header is followed by its
// type and length, sent again when refused; a file the receiver refuses in
// its answer is ended at once, discarded, and the batch goes on.
TEST_F(KermitMachineTest, AttributesGoWithEachFileAndARefusedFileIsSkipped)
{
    make_file(path("a.txt"), "refused\n");
    make_file(path("b.bin"), "taken");
    int b_attributes = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'S') {
            peer().send('Y', p.seq, "~* @-#Y3~*", 1);  // CAPAS: long packets, attributes
            peer().check = 3;
        } else if (p.type == 'A' && p.data.find("1!8") != std::string::npos) {
            peer().send('Y', p.seq, "N");
        } else if (p.type == 'A' && ++b_attributes == 1) {
            peer().send('N', p.seq);
        } else if (p.type != 'E') {
            peer().send('Y', p.seq);
        }
    };
    const KermitRun r = send({path("a.txt"), path("b.bin")});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(types(), "SFAZFAADZB");
    // got: S F A Z(discard) F A A(again) D Z B
    const std::vector<WirePacket>& got = peer().received;
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[3].data, "D");
    EXPECT_EQ(got[6].data, got[5].data);
    EXPECT_EQ(got[6].data.substr(0, 11), "\"\"B81!5!!1#");
    EXPECT_EQ(got[7].data, "taken");
    EXPECT_EQ(got[8].data, "");
    EXPECT_EQ(got[9].data, "");
}

// The percentage of the last file shown never lingers into the next.
TEST_F(KermitMachineTest, PercentIsClearedForEachFile)
{
    make_file(path("a.bin"), "first");
    make_file(path("empty.bin"), "");
    const KermitRun r = send({path("a.bin"), path("empty.bin")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.percent, "");
    EXPECT_EQ(r.bytes, "");
}

TEST_F(KermitMachineTest, ReadErrorIsAFailure)
{
    std::filesystem::create_directory(path("adir"));
    const KermitRun r = send({path("adir")});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, "File I/O Error");
    ASSERT_EQ(count('E'), 1);
    EXPECT_EQ(peer().received.back().data, "File I/O Error");
}

TEST_F(KermitMachineTest, FileThatCannotBeOpened)
{
    const KermitRun r = send({path("missing.bin")});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, "Unable to Open '" + path("missing.bin") + "'");
    EXPECT_EQ(count('E'), 1);
}

TEST_F(KermitMachineTest, FileListThatCannotBeRead)
{
    const KermitRun r = run_kermit_dialog({kKermitSendBinary, nullptr, "no-such-list"});
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "Unable to Access File List!");
    EXPECT_EQ(headless_ws.boxes[0].title, "Kermit");
    EXPECT_TRUE(peer().received.empty());
}

// We ask for the CRC; a peer that names another check gets type 1.
TEST_F(KermitMachineTest, OtherCheckTypeFallsBackToType1)
{
    make_file(path("a.bin"), "data");
    peer().params = "~* @-#Y2~\"";
    const KermitRun r = send({path("a.bin")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(peer().received[0].data.substr(7, 1), "3");
    EXPECT_EQ(kermit.check_used, 1);
    EXPECT_EQ(peer().bad_checks, 0);
}

// Finish after a send is a transaction of its own: sequence 0, type 1
// check, after a pause in which the dialog stays alive.
TEST_F(KermitMachineTest, FinishAfterSendStartsANewTransaction)
{
    make_file(path("a.bin"), "data");
    std::uint32_t end_of_batch = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'S') {
            peer().send('Y', p.seq, kPeerInit, 1);
            peer().check = 3;
        } else if (p.type == 'B') {
            peer().send('Y', p.seq);
            peer().check = 1;
            end_of_batch = clock_ms();
        } else {
            peer().send('Y', p.seq);
        }
    };
    const KermitRun r = send({path("a.bin")}, kKermitSendBinary | kKermitAndFinish);
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(types(), "SFDZBG");
    EXPECT_EQ(peer().received.back().seq, 0);
    EXPECT_EQ(peer().received.back().data, "F");
    EXPECT_EQ(peer().bad_checks, 0);
    EXPECT_GE(clock_ms() - end_of_batch, 2000u);
}

TEST_F(KermitMachineTest, FinishAcknowledgedOrNot)
{
    EXPECT_EQ(run_kermit_dialog({kKermitFinish, nullptr, nullptr}).result, 1);
    peer().answer = nullptr;
    EXPECT_EQ(run_kermit_dialog({kKermitFinish, nullptr, nullptr}).result, 0);
    EXPECT_EQ(types(), "GG");
}

// --- get ---------------------------------------------------------------------

// A request the server missed is sent again when the wait runs out.
TEST_F(KermitMachineTest, GetRequestIsResentOnTimeOut)
{
    const std::vector<std::string> script = sender_script({{"wanted.bin", "here"}});
    std::size_t next = 0;
    int requests = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'R') {
            if (++requests == 2)
                peer().push(script[0]);
            return;
        }
        peer().check = 3;
        if (p.type == 'Y' && ++next < script.size())
            peer().push(script[next]);
    };
    directory_ = path("dl");
    const KermitRun r = run_kermit_dialog({kKermitGetBinary, directory_.c_str(), "wanted#.bin"});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(peer().received[0].data, "wanted##.bin");
    EXPECT_EQ(file_text(path("dl/wanted.bin")), "here");
}

// A name with blanks goes to the server in braces, unless it has them.
TEST_F(KermitMachineTest, GetBracesANameWithBlanks)
{
    const struct {
        const char* typed;
        const char* asked;
    } cases[] = {
        {"my file.txt", "{my file.txt}"},
        {"{my file.txt}", "{my file.txt}"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& c : cases) {
        peer().received.clear();
        peer().answer = [this](const WirePacket& p) {
            if (p.type == 'R')
                peer().send('E', 0, "File not found");
        };
        directory_ = path("dl");
        run_kermit_dialog({kKermitGetBinary, directory_.c_str(), c.typed});
        ASSERT_FALSE(peer().received.empty());
        EXPECT_EQ(peer().received[0].type, 'R');
        EXPECT_EQ(peer().received[0].data, c.asked) << c.typed;
    }
}

TEST_F(KermitMachineTest, GetOfAMissingFile)
{
    peer().answer = [this](const WirePacket& p) {
        if (p.type == 'R')
            peer().send('E', 0, "File not found");
    };
    directory_ = path("dl");
    const KermitRun r = run_kermit_dialog({kKermitGetBinary, directory_.c_str(), "nothere"});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, "Far end: File not found");
    EXPECT_EQ(types(), "R");
}

// --- the user and the line ---------------------------------------------------

// The peer falls silent mid-file; Cancel, pressed during the wait, ends it
// at once and the peer has the error packet.
TEST_F(KermitMachineTest, CancelDuringAWait)
{
    make_file(path("big.bin"), std::string(100'000, 'q') + std::string(100'000, 'r'));
    peer().params = "~* @-#Y3 \"";  // no repeat counts
    int data_packets = 0;
    peer().answer = [&](const WirePacket& p) {
        if (p.type == 'S') {
            peer().send('Y', p.seq, peer().params, 1);
            peer().check = 3;
        } else if (p.type != 'D' || ++data_packets < 10) {
            peer().send('Y', p.seq);
        }
    };
    list_ = path("FLlist");
    make_file(list_, path("big.bin") + "\n");
    const std::uint32_t start = clock_ms();
    const KermitRun r = run_kermit_dialog({kKermitSendBinary, nullptr, list_.c_str(), 2'000});
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.message, "Aborted by User");
    EXPECT_EQ(peer().received.back().type, 'E');
    EXPECT_EQ(peer().received.back().data, "Aborted by User");
    EXPECT_LT(clock_ms() - start, 5000u);  // not the peer's 10 s time-out
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// A host that keeps writing bytes that make no packet holds no wait past
// its deadline: the receive gives up 50 s after the start, as for silence,
// with its error packet.
TEST_F(KermitMachineTest, ChatterWithoutPacketsHoldsNoWait)
{
    struct Chatter : MemPeer {
        std::uint32_t until = clock_ms() + 600'000;
        std::uint32_t error_at = 0;  // when the terminal's error packet came
        void catch_up() override
        {
            // It chatters while the transfer runs.
            if (kermit_op.dialog == kNoWindow || error_at != 0 || deadline_passed(clock_ms(), until))
                return;
            clock_state.simulated_now += 1;
            while (mem_line.to_terminal.size() < 256)
                mem_line.to_terminal.push_back('x');
        }
        void heard(const std::uint8_t*, int) override
        {
            const std::string& out = mem_line.from_terminal;
            for (auto mark = out.find('\x01'); error_at == 0 && mark != std::string::npos; mark = out.find('\x01', mark + 1))
                if (mark + 3 < out.size() && out[mark + 3] == 'E')
                    error_at = clock_ms();
        }
        void break_changed(bool) override {}
        void dtr_changed(bool) override {}
        void closed() override {}
    } chatter;
    mem_line.peer = &chatter;
    const std::uint32_t start = clock_ms();
    const KermitRun r = receive();
    mem_line.peer = &peer();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, "No packet from the far end for 50 seconds");
    ASSERT_NE(chatter.error_at, 0u);
    EXPECT_LT(chatter.error_at - start, 51'000u);
}

// The line goes away mid-file: the COM layer reports it, once, and the
// transfer fails without a box of its own.
TEST_F(KermitMachineTest, LineLostMidFile)
{
    std::vector<std::string> script = sender_script({{"cut.bin", "part"}});
    std::size_t next = 0;
    peer().answer = [&](const WirePacket& p) {
        peer().check = 3;
        if (p.type == 'Y' && ++next == 3) {
            mem_line.faults.rx_queue = EIO;
            return;
        }
        if (p.type == 'Y' && next < script.size())
            peer().push(script[next]);
    };
    peer().push(script[0]);
    const KermitRun r = receive();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(com.open_port, 0);
    EXPECT_EQ(headless_ws.boxes.size(), 1u);
}

TEST(TransferPercent, PastFourGigabytes)
{
    const std::int64_t five_gb = 5'000'000'000;
    EXPECT_EQ(transfer_percent(4'500'000'000, five_gb), 90);
    EXPECT_EQ(transfer_percent(five_gb - 1, five_gb), 99);
    EXPECT_EQ(transfer_percent(five_gb, five_gb), 100);
    EXPECT_EQ(transfer_percent(five_gb + 10, five_gb), 100);
    EXPECT_EQ(transfer_percent(1, five_gb), 0);
    EXPECT_EQ(transfer_percent(10, 0), 0);
}

}  // namespace
}  // namespace zem::test
