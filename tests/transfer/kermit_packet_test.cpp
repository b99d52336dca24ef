// The packet layer on the mem: line: checks, both packet forms, what the
// reader makes of damaged and hostile input, the Send-Init exchange and the
// data encoding.
#include <optional>
#include <string>

#include "comm/clock.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "kermit_peer.h"
#include "shell/ws.h"
#include "support/zem_test.h"
#include "transfer/kermit_packet.h"
#include "transfer/transfer_flags.h"

namespace zem::test {
namespace {

const std::uint8_t* bytes(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

class KermitPacketTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        clock_state.simulated = true;
        peer_.emplace();
        peer_->answer = nullptr;
    }
    void TearDown() override
    {
        peer_.reset();
        ZemTest::TearDown();
    }

    struct Received {
        int type;
        int seq;
        std::string data;
    };
    Received receive()
    {
        std::uint8_t data[kPacketBufferSize + 1];
        int length = -1, seq = -1;
        const int type = kermit_receive_packet(length, seq, data);
        return {type, seq, length >= 0 ? std::string(reinterpret_cast<char*>(data), std::size_t(length)) : ""};
    }

    std::optional<KermitPeer> peer_;
};

// Checks of packets C-Kermit sent, as they were on the line.
TEST_F(KermitPacketTest, ChecksMatchTheHostsPackets)
{
    EXPECT_EQ(kermit_check3(bytes("123456789"), 9), 0x2189);
    const std::string ack = "%KY";  // acknowledgement with the check %<,
    EXPECT_EQ(kermit_check3(bytes(ack), 3), (unchar('%') << 12) | (unchar('<') << 6) | unchar(','));
    const std::string init = "9 Y~2 @-#Y3~^>J)0___N\"U1A";  // its Send-Init answer, check Q
    EXPECT_EQ(kermit_check1(bytes(init), int(init.size())), unchar('Q'));
    const std::string all = std::string("\x7F\x80\xFF\x01 ~", 6);
    EXPECT_EQ(kermit_check2(bytes(all), 6), int(0x7F + 0x80 + 0xFF + 0x01 + 0x20 + 0x7E) & 0xFFF);
    EXPECT_EQ(kermit_check3(bytes(all), 6), reference_crc(all));
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += char(i * 131 + 7);
    for (int n = 0; n <= 300; n += 13)
        EXPECT_EQ(kermit_check3(bytes(many), n), reference_crc(many.substr(0, std::size_t(n)))) << n;
}

// Data and check counting 92 still fit the normal form; 93 need the long one.
TEST_F(KermitPacketTest, NormalFormUpTo92BytesOfDataAndCheck)
{
    const std::string data91(91, 'a');
    kermit_send_packet('D', 5, 91, bytes(data91));
    EXPECT_EQ(mem_line.from_terminal, wire_packet('D', 5, data91, 1));
    EXPECT_EQ(mem_line.from_terminal[1], '~');

    mem_line.from_terminal.clear();
    const std::string data92(92, 'b');
    kermit_send_packet('D', 6, 92, bytes(data92));
    EXPECT_EQ(mem_line.from_terminal, wire_packet('D', 6, data92, 1));
    EXPECT_EQ(mem_line.from_terminal[1], ' ');
}

// The peer's padding before each packet, NUL included.
TEST_F(KermitPacketTest, PaddingBeforeEachPacket)
{
    kermit.pad_count = 2;
    kermit.pad_char = '\n';
    kermit_send_packet('Y', 3, 0, nullptr);
    EXPECT_EQ(mem_line.from_terminal, "\n\n" + wire_packet('Y', 3, "", 1));
    mem_line.from_terminal.clear();
    kermit.pad_char = 0;
    kermit_send_packet('Y', 4, 0, nullptr);
    EXPECT_EQ(mem_line.from_terminal, std::string(2, '\0') + wire_packet('Y', 4, "", 1));
}

TEST_F(KermitPacketTest, LongPacketsWithEachCheck)
{
    const std::string data(3000, 'x');
    for (int check = 1; check <= 3; ++check) {
        mem_line.from_terminal.clear();
        kermit.check_used = check;
        kermit_send_packet('D', 9, int(data.size()), bytes(data));
        EXPECT_EQ(mem_line.from_terminal, wire_packet('D', 9, data, check)) << check;
        peer_->push(wire_packet('D', 10, data, check));
        const Received r = receive();
        EXPECT_EQ(r.type, 'D');
        EXPECT_EQ(r.seq, 10);
        EXPECT_EQ(r.data, data);
    }
}

struct WireCase {
    const char* name;
    std::string wire;
    int check_used;
    int type;  // expected result
    std::string data;
};

// A CRC whose bit 15 is set, found by trying.
std::string packet_with_high_crc()
{
    for (char c = 'a';; ++c) {
        const std::string data(1, c);
        const std::string covered = std::string(1, char(32 + 6)) + "!D" + data;
        if (reference_crc(covered) & 0x8000)
            return wire_packet('D', 1, data, 3);
    }
}

const WireCase kWireCases[] = {
    {"Plain", wire_packet('D', 1, "hello", 1), 1, 'D', "hello"},
    {"NoiseBeforeTheMark", "xyz\r\n" + wire_packet('Y', 2, "", 1), 1, 'Y', ""},
    {"EndedByLf", [] { std::string w = wire_packet('D', 1, "lf", 2); w.back() = '\n'; return w; }(), 2, 'D', "lf"},
    {"NoTerminatorAtAll", [] { std::string w = wire_packet('D', 1, "bare", 3); w.pop_back(); return w; }(), 3, 'D', "bare"},
    {"CrcWithBit15", packet_with_high_crc(), 3, 'D', ""},
    {"CutShortThenWhole", wire_packet('D', 1, "lost part", 1).substr(0, 6) + wire_packet('D', 2, "whole", 1), 1, 'D', "whole"},
    {"BadCheck", [] { std::string w = wire_packet('D', 1, "hello", 1); w[5] = 'X'; return w; }(), 1, kDamagedPacket, ""},
    {"LengthShorterThanCheck", std::string("\x01") + char(32 + 3) + "!D" + "ab\r", 3, kDamagedPacket, ""},
    {"LengthByteAbove0x80", std::string("\x01\xA0!Dabc\r"), 1, kDamagedPacket, ""},
    {"SequenceOutOfRange", std::string("\x01#\x7F" "D") + "X\r", 1, kDamagedPacket, ""},
    {"LongerThanTheBuffer", std::string("\x01 !D") + char(32 + 90) + char(32 + 0) + char(32 + reference_check1(std::string(" !D") + char(32 + 90) + char(32))) + std::string(8600, 'a'), 1, kDamagedPacket, ""},
    {"BadHeaderCheck", [] { std::string w = wire_packet('D', 1, std::string(200, 'h'), 1); w[6] ^= 1; return w; }(), 1, kDamagedPacket, ""},
    {"InitWithType1WhileCrcAgreed", wire_packet('S', 0, "~* @-#Y3~", 1), 3, 'S', "~* @-#Y3~"},
    {"DataWithType1WhileCrcAgreed", wire_packet('D', 3, "abc", 1), 3, kDamagedPacket, ""},
};

class KermitWireTest : public KermitPacketTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(KermitWireTest, Read)
{
    const WireCase& c = GetParam();
    kermit.check_used = c.check_used;
    peer_->push(c.wire);
    const Received r = receive();
    EXPECT_EQ(r.type, c.type);
    if (!c.data.empty()) {
        EXPECT_EQ(r.data, c.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitWireTest, ::testing::ValuesIn(kWireCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KermitPacketTest, SilenceTimesOutAfterThePeersTime)
{
    kermit.timeout_secs = 7;
    const std::uint32_t start = clock_ms();
    EXPECT_EQ(receive().type, kNoPacket);
    EXPECT_EQ(clock_ms() - start, 7000u);
}

// A packet that lost a byte on the way ends with its terminator too soon:
// it is damaged once the line stays quiet, long before the time-out.
TEST_F(KermitPacketTest, PacketCutShortIsDamagedOnceTheLineIsQuiet)
{
    std::string cut = wire_packet('D', 1, "a byte goes missing", 1);
    cut.erase(8, 1);
    peer_->push(cut);
    const std::uint32_t start = clock_ms();
    EXPECT_EQ(receive().type, kDamagedPacket);
    EXPECT_LT(clock_ms() - start, 1000u);
}

// Copies of one packet, each damaged in another place, make the packet
// whole by majority once three have come; copies of different packets, or
// under a check weaker than the CRC, stay damaged.
TEST_F(KermitPacketTest, ThreeDamagedCopiesArePutTogether)
{
    const std::string data(300, 'q');
    const auto damaged = [&](int seq, std::size_t at, int check) {
        std::string w = wire_packet('D', seq, data, check);
        w[at] ^= 0x08;
        return w;
    };
    const struct {
        const char* name;
        int seq[3];
        int check;
        int third;  // what the third copy gives
    } cases[] = {
        {"SamePacket", {4, 4, 4}, 3, 'D'},
        {"DifferentPackets", {4, 5, 6}, 3, kDamagedPacket},
        {"Type2Check", {4, 4, 4}, 2, kDamagedPacket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kermit.check_used = c.check;
        const std::size_t at[3] = {20, 150, 280};
        for (int i = 0; i < 3; ++i) {
            peer_->push(damaged(c.seq[i], at[i], c.check));
            const Received r = receive();
            EXPECT_EQ(r.type, i < 2 ? kDamagedPacket : c.third);
            if (r.type == 'D') {
                EXPECT_EQ(r.seq, 4);
                EXPECT_EQ(r.data, data);
            }
        }
    }
}

// The rest of a packet that a timer delivers late, as a slow line would.
std::string late_rest;

MResult deliver_rest(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    ws_stop_timer(window, 1);
    mem_line.to_terminal.insert(mem_line.to_terminal.end(), late_rest.begin(), late_rest.end());
    return 0;
}

// A long packet at 300 bit/s takes half a minute: the wait for it grows by
// its transfer time once its length is known.
TEST_F(KermitPacketTest, LongPacketAtLowSpeedGetsItsTransferTime)
{
    settings.baud = 300;
    const std::string packet = wire_packet('D', 1, std::string(1000, 'z'), 1);
    peer_->push(packet.substr(0, 10));
    late_rest = packet.substr(10);
    const Hwnd window = create_test_window(deliver_rest);
    ws_start_timer(window, 1, 25'000);
    const Received r = receive();
    EXPECT_EQ(r.type, 'D');
    EXPECT_EQ(r.data, std::string(1000, 'z'));
}

TEST_F(KermitPacketTest, AbortEndsTheWait)
{
    transfer.transfer_abort = true;
    EXPECT_EQ(receive().type, kAbortPacket);
}

}  // namespace
}  // namespace zem::test
