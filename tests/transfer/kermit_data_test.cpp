// File bytes to packet data and back: the prefixes, repeat counts and text
// line ends, and what malformed data does.
#include <cstdio>
#include <random>
#include <string>

#include "config/settings.h"
#include "support/temp_dir.h"
#include "transfer/kermit_packet.h"

namespace zem::test {
namespace {

// The defaults give binary data with repeat counts, 8-bit bytes sent raw and every control
// prefixed.
struct Encoding {
    bool binary = true;
    bool rpt = true;
    bool ebq = false;
    bool minimal = false;  // kermit_prefixing=minimal
};

class KermitDataTest : public TempDirTest {
protected:
    // Sets the shared kermit and settings records that the encoder and decoder read, so it has to
    // run before encode or store. The peer's control prefix is not touched here.
    void use(const Encoding& e, int send_max = kLongPacketMax)
    {
        kermit.binary_mode = e.binary;
        kermit.rpt_on = e.rpt;
        kermit.ebq_on = e.ebq;
        settings.kermit_prefixing = e.minimal ? 1 : 0;
        kermit.send_max = send_max;
        kermit.check_used = 3;
    }

    // Every packet's data for the file, joined; each packet checked to fit.
    std::string encode(const std::string& content)
    {
        make_file(path("in"), content);
        EXPECT_TRUE(kermit_open_send_file(path("in").c_str()));
        std::string all;
        std::uint8_t buffer[kPacketBufferSize];
        int n;
        // A positive result is the number of bytes filled in. The loop stops on the end and on a
        // read error alike, so the check after it tells them apart.
        while ((n = kermit_fill_data(buffer)) > 0) {
            EXPECT_LE(n, kermit_data_capacity());
            all.append(reinterpret_cast<char*>(buffer), std::size_t(n));
            // Kept separately for decode_packets. The list grows over several calls to encode, so
            // a test that encodes again clears it first.
            packets_.emplace_back(reinterpret_cast<char*>(buffer), std::size_t(n));
        }
        EXPECT_EQ(n, kFillEnd);
        kermit_close_file();
        return all;
    }

    // Decodes the packets into a file and returns what it holds.
    std::string decode_packets()
    {
        kermit.data_file = std::fopen(path("out").c_str(), "wb");
        for (const std::string& p : packets_)
            EXPECT_EQ(kermit_store_data(reinterpret_cast<const std::uint8_t*>(p.data()), int(p.size())), 1);
        // Closing writes out what stdio still buffers; the file is read only after that.
        kermit_close_file();
        return file_text(path("out"));
    }

    // Hands back the raw result, because malformed data is expected to fail: 1 is stored, 0 a
    // failed write, -1 bad data.
    int store(const std::string& data)
    {
        kermit.data_file = std::fopen(path("out").c_str(), "wb");
        const int r = kermit_store_data(reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()));
        kermit_close_file();
        return r;
    }

    std::vector<std::string> packets_;
};

struct EncodeCase {
    const char* name;
    Encoding encoding;
    std::string content;
    std::string encoded;
};

// A repeat is "~", the count plus 32 as a character, then the byte: 200 X are 94 + 94 + 12, so
// "~", "~" and ",". A prefixed control has bit 6 flipped, so 01 becomes "A" and FF becomes BF.
// With 8-bit prefixing A3 is "&##", as its low seven bits are "#", itself a prefix. Text drops CR
// and sends LF as CR LF, but compares whole bytes: 8D is no CR.
const EncodeCase kEncodeCases[] = {
    {"RunsOf94", {}, std::string(200, 'X'), "~~X~~X~,X"},
    {"RunOfTwoStaysTwoBytes", {}, "aab", "aab"},
    {"RunOfThree", {}, "\x01\x01\x01", "~##A"},
    {"PrefixCharacters", {true, true, true}, "#&~", "###&#~"},
    {"RepeatPrefixLiteralWithoutCounts", {true, false, false}, "~&", "~&"},
    // Every control, DEL and their 8-bit forms are prefixed.
    {"Controls", {}, std::string("\x00\x01\x0d\x0a\x11\x13\x1b\x1f\x7f\x80\x81\x9b\x9f\xff", 14),
     "#@#A#M#J#Q#S#[#_#?#\xC0#\xC1#\xDB#\xDF#\xBF"},
    // Minimal: the mark, line ends, XON and XOFF and their 8-bit forms are
    // prefixed; controls a raw line passes go bare.
    {"ControlsMinimal", {true, true, false, true},
     std::string("\x00\x01\x0d\x0a\x11\x13\x1b\x1f\x7f\x81\x9b\xff", 12),
     std::string("#@#A#M#J#Q#S\x1b\x1f\x7f#\xC1\x9b#\xBF")},
    {"EighthBitMinimal", {true, false, true, true}, "\x9b\x85", "&\x1b&\x05"},
    {"EighthBit", {true, false, true}, "\xE9\x81\xA3\xA6", "&i&#A&##&#&"},
    {"EighthBitRaw", {}, "\xE9\xA3", "\xE9#\xA3"},
    {"TextLineEnds", {false, true, false}, "a\nb\r\nc", "a#M#Jb#M#Jc"},
    {"TextRunOfLineFeeds", {false, true, false}, "\n\n\n", "#M#J#M#J#M#J"},
    {"TextCarriageReturnsDropped", {false, true, false}, "a\r\r\rb", "ab"},
    {"TextKeepsUtf8", {false, true, false}, "\xC3\xBC\xE2\x9C\x93\n", "\xC3\xBC\xE2#\xDC#\xD3#M#J"},
    {"TextOnlyWholeBytes", {false, true, false}, "\x8D\x8A", "#\xCD#\xCA"},
};

class KermitEncodeTest : public KermitDataTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(KermitEncodeTest, Encode)
{
    use(GetParam().encoding);
    EXPECT_EQ(encode(GetParam().content), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitEncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every way of encoding, every packet size: what comes back is the file.
TEST_F(KermitDataTest, RoundTrip)
{
    // The seed is fixed, so each run tests the same bytes.
    std::mt19937 gen(7);
    std::string content;
    // About one byte in five comes from the characters with a meaning in the encoding, so prefixes
    // often fall at the end of a packet.
    for (int i = 0; i < 60'000; ++i)
        content += char(gen() % 5 == 0 ? std::string("\r\n#&~\x80 ")[gen() % 7] : gen() & 0xFF);
    // Both runs are longer than the 94 that one repeat count can hold.
    content += std::string(1000, '\n') + std::string(300, '\xFF');
    std::string text_expected;
    // Text mode drops every CR on sending, so the file that comes back is the content without
    // them.
    for (char c : content)
        if (c != '\r')
            text_expected += c;
    for (bool binary : {true, false})
        for (bool rpt : {true, false})
            for (bool ebq : {true, false})
                for (int send_max : {10, 94, 500, kLongPacketMax}) {
                    packets_.clear();
                    // Minimal prefixing goes with the cases without repeat counts, so both ways of
                    // prefixing are covered without another loop.
                    use({binary, rpt, ebq, !rpt}, send_max);
                    encode(content);
                    EXPECT_EQ(decode_packets(), binary ? content : text_expected)
                        << binary << rpt << ebq << send_max;
                }
}

// A packet sent again goes fully prefixed: under minimal prefixing each
// packet leaves room for that, so the copy carries the same bytes and is the
// packet full prefixing would have sent.
TEST_F(KermitDataTest, CopySentAgainIsTheFullyPrefixedPacket)
{
    std::mt19937 gen(11);
    std::string content;
    // A third of the bytes are controls, the ones that full and minimal prefixing treat
    // differently.
    for (int i = 0; i < 20'000; ++i)
        content += char(gen() % 3 == 0 ? gen() % 0x20 : gen() & 0xFF);
    for (bool ebq : {true, false})
        for (int send_max : {40, 94, kLongPacketMax}) {
            packets_.clear();
            use({true, true, ebq, false}, send_max);
            encode(content);
            const std::vector<std::string> full = packets_;
            packets_.clear();
            use({true, true, ebq, true}, send_max);
            encode(content);
            // Packets must break at the same places in both runs, or comparing them one by one
            // would mean nothing.
            ASSERT_EQ(packets_.size(), full.size()) << ebq << send_max;
            bool bare = false;
            for (std::size_t i = 0; i < full.size(); ++i) {
                std::string p = packets_[i];
                bare = bare || p != full[i];
                // The prefixes are added in place and the data grows, so the string is first
                // widened to a full packet buffer. The call gets the old length and returns the
                // new one.
                p.resize(std::size_t(kPacketBufferSize));
                auto* data = reinterpret_cast<std::uint8_t*>(p.data());
                const int n = kermit_prefix_controls(data, int(packets_[i].size()));
                EXPECT_LE(n, kermit_data_capacity());
                EXPECT_EQ(p.substr(0, std::size_t(n)), full[i]) << i;
            }
            EXPECT_TRUE(bare);  // minimal did leave controls bare
        }
}

TEST_F(KermitDataTest, ReadErrorIsNotTheEndOfTheFile)
{
    // A directory can be opened for reading on Linux but not read, which gives a read error on the
    // first fill. An empty file gives the end there instead.
    std::filesystem::create_directory(path("dir"));
    ASSERT_TRUE(kermit_open_send_file(path("dir").c_str()));
    std::uint8_t buffer[kPacketBufferSize];
    EXPECT_EQ(kermit_fill_data(buffer), kFillError);
    kermit_close_file();

    make_file(path("empty"), "");
    ASSERT_TRUE(kermit_open_send_file(path("empty").c_str()));
    EXPECT_EQ(kermit_fill_data(buffer), kFillEnd);
    kermit_close_file();
}

struct DecodeCase {
    const char* name;
    std::string data;
    int result;
    std::string written;
};

// In "~#X" the count is 35 - 32 = 3. A space counts 0 and still gives one X, while 7F would be 95,
// over the limit of 94. A prefix with nothing after it is an error. "#1" is just "1", since only
// characters in the control range are changed by the prefix.
const DecodeCase kDecodeCases[] = {
    {"Plain", "abc", 1, "abc"},
    {"Repeat", "~#X", 1, "XXX"},
    {"RepeatCountBelowOne", "~ X", 1, "X"},
    {"RepeatCountTooLarge", "~\x7FX", -1, ""},
    {"ControlPrefixLast", "ab#", -1, ""},
    {"RepeatPrefixLast", "ab~", -1, ""},
    {"RepeatWithoutCharacter", "ab~#", -1, ""},
    {"EighthBitPrefixLast", "ab&", -1, ""},
    {"EighthBit", "&i&#A&##", 1, "\xE9\x81\xA3"},
    {"QuotedLiterals", "###&#~#1", 1, "#&~1"},
    {"QuestionMarkIsDel", "#?", 1, "\x7F"},
};

class KermitDecodeTest : public KermitDataTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(KermitDecodeTest, Decode)
{
    use({true, true, true});
    EXPECT_EQ(store(GetParam().data), GetParam().result);
    // For rejected data only the result is checked, not what the file holds.
    if (GetParam().result == 1) {
        EXPECT_EQ(file_text(path("out")), GetParam().written);
    }
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The peer's data is read with the control prefix it announced.
TEST_F(KermitDataTest, PeersControlPrefix)
{
    use({true, false, false});
    // With "!" as prefix, "!A" is 01 and "!!" a literal "!", while "#" is an ordinary character.
    kermit.peer_ctl_prefix = '!';
    EXPECT_EQ(store("!A#!!"), 1);
    EXPECT_EQ(file_text(path("out")), "\x01#!");
}

TEST_F(KermitDataTest, TextModeWritesLfLineEnds)
{
    use({false, true, false});
    // Each CR LF pair becomes one LF, and bytes above 7F pass unchanged.
    EXPECT_EQ(store("one#M#Jtwo#M#J#M#J\xC3\xA9"), 1);
    EXPECT_EQ(file_text(path("out")), "one\ntwo\n\n\xC3\xA9");
}

TEST_F(KermitDataTest, WriteFailure)
{
    use({});
    // Opening this Linux device works, but each write to it fails as if the disk were full.
    kermit.data_file = std::fopen("/dev/full", "wb");
    ASSERT_NE(kermit.data_file, nullptr);
    // Without a buffer the write fails inside kermit_store_data; otherwise four bytes would wait
    // in memory and the error would show only on closing.
    std::setvbuf(kermit.data_file, nullptr, _IONBF, 0);
    EXPECT_EQ(kermit_store_data(reinterpret_cast<const std::uint8_t*>("data"), 4), 0);
    kermit_close_file();
}

}  // namespace
}  // namespace zem::test
