// The Telnet codec on its own, byte by byte: what a server's negotiation is
// answered with, what data comes out of the wire, and what goes on it.
#include "comm/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace zem::test {
namespace {

using namespace telnet;

std::string take_wire(Telnet& t)
{
    std::string out(t.wire().begin(), t.wire().end());
    t.wire().clear();
    return out;
}

// Feeds the server's bytes in pieces of `piece` bytes; the data they held.
std::string feed(Telnet& t, const std::string& wire, std::size_t piece = 1 << 20)
{
    std::string data;
    for (std::size_t at = 0; at < wire.size(); at += piece) {
        const std::string part = wire.substr(at, piece);
        std::vector<std::uint8_t> buffer(part.begin(), part.end());
        const std::size_t got = t.decode(buffer.data(), buffer.size(), buffer.data());
        data.append(buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
    }
    return data;
}

// A client that has offered BINARY and SGA, the server agreeing.
Telnet agreed_client()
{
    Telnet t(false);
    t.start();
    feed(t, bytes({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSga, kIac, kWill, kSga}));
    take_wire(t);
    return t;
}

TEST(Telnet, OffersBinaryAndSgaBothWaysAndComPortOnlyWhenAsked)
{
    const std::string offers = bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga});
    Telnet plain(false);
    plain.start();
    EXPECT_EQ(take_wire(plain), offers);
    Telnet com(true);
    com.start();
    EXPECT_EQ(take_wire(com), offers + bytes({kIac, kWill, kComPort}));
}

TEST(Telnet, AnswersEachRequestOnceAndNeverAnswersWhatIsInEffect)
{
    struct Case {
        const char* name;
        std::string server;
        std::string answer;
    };
    const Case cases[] = {
        // Agreed already: the same request again gets no answer.
        {"repeated agreement", bytes({kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kWill, kBinary}), ""},
        {"echo taken", bytes({kIac, kWill, kEcho}), bytes({kIac, kDo, kEcho})},
        {"unknown and line mode refused", bytes({kIac, kDo, 39, kIac, kWill, 200, kIac, kDo, kLinemode}),
         bytes({kIac, kWont, 39, kIac, kDont, 200, kIac, kWont, kLinemode})},
        {"com port refused on a telnet line", bytes({kIac, kDo, kComPort, kIac, kWill, kComPort}),
         bytes({kIac, kWont, kComPort, kIac, kDont, kComPort})},
        // Switched off, then asked again: answered each time the state changes.
        {"off and on", bytes({kIac, kDont, kSga, kIac, kDont, kSga, kIac, kDo, kSga}),
         bytes({kIac, kWont, kSga, kIac, kWill, kSga})},
        {"refusal of what was never on", bytes({kIac, kWont, 39, kIac, kDont, 39}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Telnet t = agreed_client();
        feed(t, c.server);
        EXPECT_EQ(take_wire(t), c.answer);
    }
}

TEST(Telnet, AServerThatMixesAnswersGetsNoLoop)
{
    Telnet t(false);
    t.start();
    take_wire(t);
    // DONT to our WILL, then DO: one WILL for the real change, none for the echo of it.
    feed(t, bytes({kIac, kDont, kBinary, kIac, kDo, kBinary, kIac, kDo, kBinary, kIac, kWont, kSga, kIac, kWill, kSga}));
    EXPECT_EQ(take_wire(t), bytes({kIac, kWill, kBinary, kIac, kDo, kSga}));
    EXPECT_EQ(t.ours(kBinary), Telnet::kYes);
    EXPECT_EQ(t.theirs(kSga), Telnet::kYes);
}

TEST(Telnet, TerminalTypesInTurnWithTheLastRepeated)
{
    const std::string send = bytes({kIac, kSb, kTtype, 1, kIac, kSe});
    auto is = [](const std::string& name) {
        return bytes({kIac, kSb, kTtype, 0}) + name + bytes({kIac, kSe});
    };
    Telnet t = agreed_client();
    feed(t, bytes({kIac, kDo, kTtype}));
    EXPECT_EQ(take_wire(t), bytes({kIac, kWill, kTtype}));
    std::string answers;
    for (int i = 0; i < 4; ++i) {
        feed(t, send);
        answers += take_wire(t);
    }
    EXPECT_EQ(answers, is("VT220") + is("VT100") + is("VT100") + is("VT220"));
    t.set_screen({80, 24, {"VT52"}});
    feed(t, send);
    EXPECT_EQ(take_wire(t), is("VT52"));
}

TEST(Telnet, WindowSizeOnAgreementAndOnEveryChangeWith255Doubled)
{
    Telnet t = agreed_client();
    t.set_screen({132, 24, {"VT220", "VT100"}});
    EXPECT_EQ(take_wire(t), "");  // not agreed: nothing said
    feed(t, bytes({kIac, kDo, kNaws}));
    EXPECT_EQ(take_wire(t), bytes({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 132, 0, 24, kIac, kSe}));
    t.set_screen({255, 24, {"VT220", "VT100"}});
    EXPECT_EQ(take_wire(t), bytes({kIac, kSb, kNaws, 0, 255, 255, 0, 24, kIac, kSe}));
    t.set_screen({255, 24, {"VT220", "VT100"}});
    EXPECT_EQ(take_wire(t), "");
}

// Every split of a stream of data, doubled IACs, a negotiation and a
// subnegotiation gives the same data and the same answers.
TEST(Telnet, SplitAnywhereDecodesTheSame)
{
    const std::string wire = std::string("A") + bytes({kIac, kIac, 'B', kIac, kDo, kTtype, kIac, kSb, kTtype, 1, kIac,
                                                        kSe, kIac, kSb, 99, 1, kIac, kIac, 2, kIac, kSe, 'C', kIac,
                                                        kIac});
    const std::string data = "A" + bytes({kIac, 'B', 'C', kIac});
    Telnet whole = agreed_client();
    ASSERT_EQ(feed(whole, wire), data);
    const std::string answers = take_wire(whole);
    for (std::size_t split = 1; split < wire.size(); ++split) {
        SCOPED_TRACE(split);
        Telnet t = agreed_client();
        std::string got = feed(t, wire.substr(0, split));
        got += feed(t, wire.substr(split));
        EXPECT_EQ(got, data);
        EXPECT_EQ(take_wire(t), answers);
    }
    Telnet bytewise = agreed_client();
    EXPECT_EQ(feed(bytewise, wire, 1), data);
    EXPECT_EQ(take_wire(bytewise), answers);
}

TEST(Telnet, NvtCarriageReturnRulesHoldOnlyWithoutBinary)
{
    const std::string out = bytes({'\r', 'x', kIac, '\r', '\n', '\r'});
    const std::string in = bytes({'\r', 0, 'y', '\r', '\n', 0});
    Telnet nvt(false);
    nvt.encode(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    EXPECT_EQ(take_wire(nvt), bytes({'\r', 0, 'x', kIac, kIac, '\r', '\n', '\r', 0}));
    EXPECT_EQ(feed(nvt, in), bytes({'\r', 'y', '\r', '\n', 0}));
    Telnet binary = agreed_client();
    binary.encode(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    EXPECT_EQ(take_wire(binary), bytes({'\r', 'x', kIac, kIac, '\r', '\n', '\r'}));
    EXPECT_EQ(feed(binary, in), in);
}

}  // namespace
}  // namespace zem::test
