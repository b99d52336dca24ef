// The Send-Init exchange: what the peer's parameters make of the session,
// fields missing, malformed or at odds with ours.
#include <string>

#include "config/settings.h"
#include "support/zem_test.h"
#include "transfer/kermit_packet.h"

namespace zem::test {
namespace {

// Checks how the two sides' Kermit parameters settle into the global kermit state. Each row of the
// table gives a role, our parity, the peer's raw parameter string and the outcome expected; the
// parameterised test clears the state, calls kermit_init_params and kermit_accept_params in the
// order the role demands, then compares field by field. A separate test pins the string we
// announce ourselves. Both work on the globals settings and kermit, so each sets what it needs
// before its calls.
enum class Role { sender, receiver };  // we sent our parameters first, or answer the peer's

// The defaults are what must stand when the peer names nothing, as the first case, an empty
// string, expects. An unusable field leaves its default too: the length character ' gives 39 - 32
// = 7, and send_max stays at 80.
struct Agreed {
    int send_max = 80;
    int timeout = 10;
    std::uint8_t eol = '\r';
    int npad = 0;
    int check = 1;
    bool long_packets = false;
    std::uint8_t rpt = 0;  // 0: repeat counts off
    std::uint8_t ebq = 0;  // 0: no 8th-bit prefixing
    std::uint8_t peer_qctl = '#';
};

// The peer string is the bare data field, without mark, length or check. Its positions from 0 are
// length, time-out, pad count, pad character, line end, control prefix, 8th-bit prefix, check
// type, repeat prefix, capabilities, window and two digits of the long length.
struct ParamsCase {
    const char* name;
    Role role;
    int parity;
    std::string peer;
    Agreed agreed;
};

// Changes a fresh copy of the defaults, so a row names only what the peer's string makes
// different.
Agreed with(auto change)
{
    Agreed a;
    change(a);
    return a;
}

// Numbers travel as a character 32 above their value: ~ is 94, * is 10. A long length has two
// base-95 digits, so *j is 10 * 95 + 74 = 1024; without both digits 500 is expected. Capability
// bit 2 offers long packets, and bit 1 says another capability byte follows, which moves the
// window and length one place on, as in CapasContinued. As sender we keep the repeat prefix or
// check only if the peer names ours; as receiver we can take the peer's, so Y2 gives check 1 in
// one role and 2 in the other.
const ParamsCase kCases[] = {
    {"NothingGiven", Role::sender, 0, "", {}},
    {"OnlyMaxl", Role::sender, 0, "~", with([](Agreed& a) { a.send_max = 94; })},
    {"TinyMaxl", Role::sender, 0, "'", {}},
    {"ZeroTimeNegativePadPrintableEol", Role::sender, 0, std::string("~ \x10@a "), with([](Agreed& a) { a.send_max = 94; })},
    {"PadsAndLf", Role::sender, 0, "~.\"@*#", with([](Agreed& a) { a.send_max = 94; a.timeout = 14; a.npad = 2; a.eol = '\n'; })},
    {"MarkAsEolRefused", Role::sender, 0, "~* @!#", with([](Agreed& a) { a.send_max = 94; })},
    {"PeerControlPrefix", Role::sender, 0, "~* @-!", with([](Agreed& a) { a.send_max = 94; a.peer_qctl = '!'; })},
    {"InvalidControlPrefix", Role::sender, 0, "~* @- ", with([](Agreed& a) { a.send_max = 94; })},
    {"SameRepeatPrefix", Role::sender, 0, "~* @-#N1~", with([](Agreed& a) { a.send_max = 94; a.rpt = '~'; })},
    {"OtherRepeatPrefixAsSender", Role::sender, 0, "~* @-#N1!", with([](Agreed& a) { a.send_max = 94; })},
    {"OtherRepeatPrefixAnswered", Role::receiver, 0, "~* @-#N1!", with([](Agreed& a) { a.send_max = 94; a.rpt = '!'; })},
    {"RepeatPrefixThatIsTheirControlPrefix", Role::receiver, 0, "~* @-~N1~", with([](Agreed& a) { a.send_max = 94; a.peer_qctl = '~'; })},
    {"EighthBitAskedByPeer", Role::sender, 0, "~* @-#&1", with([](Agreed& a) { a.send_max = 94; a.ebq = '&'; })},
    {"EighthBitNeitherNeeds", Role::sender, 0, "~* @-#Y1", with([](Agreed& a) { a.send_max = 94; })},
    {"EighthBitWeNeedPeerAgrees", Role::sender, 2, "~* @-#Y1", with([](Agreed& a) { a.send_max = 94; a.ebq = '&'; })},
    {"EighthBitWeNeedPeerRefuses", Role::sender, 2, "~* @-#N1", with([](Agreed& a) { a.send_max = 94; })},
    {"EighthBitPeerAsksWeAnswer", Role::receiver, 0, "~* @-#%1", with([](Agreed& a) { a.send_max = 94; a.ebq = '%'; })},
    {"EighthBitPeerWillingWeNeed", Role::receiver, 2, "~* @-#Y1", with([](Agreed& a) { a.send_max = 94; a.ebq = '&'; })},
    {"EighthBitPeerWillingNoNeed", Role::receiver, 0, "~* @-#Y1", with([](Agreed& a) { a.send_max = 94; })},
    {"CrcAgreed", Role::sender, 0, "~* @-#Y3", with([](Agreed& a) { a.send_max = 94; a.check = 3; })},
    {"OtherCheckFallsToType1", Role::sender, 0, "~* @-#Y2", with([](Agreed& a) { a.send_max = 94; })},
    {"BlankFreeCheckUnknown", Role::receiver, 0, "~* @-#YB", with([](Agreed& a) { a.send_max = 94; })},
    {"CheckOfPeerAnswered", Role::receiver, 0, "~* @-#Y2", with([](Agreed& a) { a.send_max = 94; a.check = 2; })},
    {"LongPackets", Role::sender, 0, "~* @-#Y3~\" *j", with([](Agreed& a) { a.send_max = 1024; a.check = 3; a.rpt = '~'; a.long_packets = true; })},
    {"LongPacketsNoSize", Role::sender, 0, "~* @-#Y3~\"", with([](Agreed& a) { a.send_max = 500; a.check = 3; a.rpt = '~'; a.long_packets = true; })},
    {"LongPacketsSizeCutShort", Role::sender, 0, "~* @-#Y3~\" *", with([](Agreed& a) { a.send_max = 500; a.check = 3; a.rpt = '~'; a.long_packets = true; })},
    {"LongPacketsBeyondOurs", Role::sender, 0, "~* @-#Y3~\" ~~", with([](Agreed& a) { a.send_max = kLongPacketMax; a.check = 3; a.rpt = '~'; a.long_packets = true; })},
    {"CapasContinued", Role::sender, 0, "~* @-#Y3~#  .f", with([](Agreed& a) { a.send_max = 1400; a.check = 3; a.rpt = '~'; a.long_packets = true; })},
    {"NoLongPacketsBit", Role::sender, 0, "~* @-#Y3~( *j", with([](Agreed& a) { a.send_max = 94; a.check = 3; a.rpt = '~'; })},
    {"ShorterLongPacketsWithType1Check", Role::sender, 0, "~* @-#Y1~\" *j", with([](Agreed& a) { a.send_max = kLongPacketWithSumMax; a.rpt = '~'; a.long_packets = true; })},
    {"Type1CheckBelowTheCap", Role::sender, 0, "~* @-#Y1~\" (b", with([](Agreed& a) { a.send_max = 8 * 95 + 66; a.rpt = '~'; a.long_packets = true; })},
    {"LongPacketsAnsweredWithCrc", Role::receiver, 0, "~* @-#Y2~\" *j", with([](Agreed& a) { a.send_max = 1024; a.check = 2; a.rpt = '~'; a.long_packets = true; })},
    {"LongPacketsRefusedWithType1", Role::receiver, 0, "~* @-#Y1~\" *j", with([](Agreed& a) { a.send_max = 94; a.rpt = '~'; })},
};

class KermitParamsTest : public ZemTest, public ::testing::WithParamInterface<ParamsCase> {};

TEST_P(KermitParamsTest, Agree)
{
    const ParamsCase& c = GetParam();
    settings.parity = std::int16_t(c.parity);
    // The state is global and would carry over from the case before. The check request below has
    // to come after this reset, or it would be wiped.
    kermit = {};
    std::uint8_t own[16];
    const auto* peer = reinterpret_cast<const std::uint8_t*>(c.peer.data());
    // The order is part of what is tested: a sender announces first and the reply settles the
    // session, while a receiver must know the peer's wishes before it writes its answer. The
    // comparisons see the state after both calls.
    if (c.role == Role::sender) {
        // Asks for the CRC, type 3. The sender rows depend on it: a peer naming 3 agrees, and one
        // naming 2 drops both to type 1.
        kermit.check_requested = 3;
        kermit_init_params(own);
        kermit_accept_params(peer, int(c.peer.size()));
    } else {
        kermit_accept_params(peer, int(c.peer.size()));
        kermit_init_params(own);
    }
    const Agreed& a = c.agreed;
    EXPECT_EQ(kermit.send_max, a.send_max);
    EXPECT_EQ(kermit.timeout_secs, a.timeout);
    EXPECT_EQ(kermit.packet_eol, a.eol);
    EXPECT_EQ(kermit.pad_count, a.npad);
    // The field that held our request holds the agreed check after the exchange.
    EXPECT_EQ(kermit.check_requested, a.check);
    EXPECT_EQ(kermit.long_packets_on, a.long_packets);
    EXPECT_EQ(kermit.rpt_on, a.rpt != 0);
    // With repeat counts off the prefix has no meaning, so its value is left unchecked; the
    // 8th-bit prefix below is treated alike.
    if (a.rpt) {
        EXPECT_EQ(kermit.rpt_prefix, a.rpt);
    }
    EXPECT_EQ(kermit.ebq_on, a.ebq != 0);
    if (a.ebq) {
        EXPECT_EQ(kermit.ebq_prefix, a.ebq);
    }
    // Each direction has its own control prefix. The peer's choice, such as ! in
    // PeerControlPrefix, applies to what it sends, and ours must stay # in each case.
    EXPECT_EQ(kermit.peer_ctl_prefix, a.peer_qctl);
    EXPECT_EQ(kermit.ctl_prefix, '#');
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Kermit, KermitParamsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What we announce, as the protocol lays the fields out: CAPAS offers long
// packets, sliding windows and attributes.
TEST(KermitOwnParams, Announced)
{
    kermit = {};
    settings = {};
    std::uint8_t own[16];
    kermit.check_requested = 3;
    // The return value is the number of fields' characters written, 13. The next check reads the
    // buffer as a C string, so it also relies on a terminating zero after them.
    EXPECT_EQ(kermit_init_params(own), 13);
    // The capability character . is 46 - 32 = 14, the bits 8, 4 and 2 together, and ? announces a
    // window of 31. The last two characters are the base-95 digits of our longest packet.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(own)), std::string("~* @-#Y3~.?") + char(32 + kLongPacketMax / 95) + char(32 + kLongPacketMax % 95));
    settings.parity = 2;
    // With parity set, the 8th bit cannot carry data, so position 6 changes from Y, merely
    // willing, to &, a request for prefixing.
    kermit_init_params(own);
    EXPECT_EQ(own[6], '&');
    // This test has no fixture to tidy up after it, so it takes back the parity itself.
    kermit = {};
    settings = {};
}

}  // namespace
}  // namespace zem::test
