// The ZMODEM frame layer on the "mem:" line: headers and subpackets as they
// go out, read back in every kind, and the limits of the readers.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "support/pty_pair.h"
#include "support/zem_test.h"
#include "transfer/transfer_dialog.h"
#include "transfer/zmodem_frame.h"

namespace zem::test {
namespace {

// Exercises the sending and reading halves of the frame layer against each other and against
// hand-written bytes. The senders fill a session's own output buffer, and zm_flush moves it to
// mem_line.from_terminal. The readers take their bytes from mem_line.to_terminal, so a round trip
// flushes, copies one to the other and clears the first. A subpacket is read with the session that
// has just read its header, since zgethdr leaves the frame kind there. The clock is simulated, so
// timeouts cost no real time; the garbage test at the end runs on a pseudo-terminal in real time
// instead.
class ZmodemFrameTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        clock_state.simulated = true;
        // Has to be set before com_open, which opens the device named here.
        com.device_specs[0] = "mem:";
        ASSERT_EQ(com_open(kNoWindow), 1);
        mem_line.dcb.flow_replace = 0;
    }
    // What went out since the last call.
    std::string sent()
    {
        // The senders leave their bytes in the session's buffer, so without the flush the newest
        // ones would be missing from the result.
        zm_flush(zs);
        std::string out = mem_line.from_terminal;
        mem_line.from_terminal.clear();
        return out;
    }
    void arrive(const std::string& bytes) { mem_line.to_terminal.insert(mem_line.to_terminal.end(), bytes.begin(), bytes.end()); }

    ZmSession zs;
};

const std::uint8_t kZero[4] = {};

TEST_F(ZmodemFrameTest, HexHeadersAsTheyGoOut)
{
    zshhdr(zs, ZRQINIT, kZero);
    // After "**", ZDLE and 'B' come 14 hex digits: two for the type, eight for the four header
    // bytes and four for the CRC, which is 0 for all-zero input. CR, LF and XON close the header.
    EXPECT_EQ(sent(), std::string("**\x18" "B00000000000000\r\n\x11"));
    const std::uint8_t rinit[4] = {0, 0, 0, 0x27};
    zshhdr(zs, ZRINIT, rinit);
    EXPECT_EQ(sent(), std::string("**\x18" "B0100000027fed4\r\n\x11"));
    zshhdr(zs, ZFIN, kZero);
    // ZFIN, like ZACK below, goes out without the closing XON, so LF is the last byte.
    EXPECT_EQ(sent().back(), '\n');
    zshhdr(zs, ZACK, kZero);
    EXPECT_EQ(sent().back(), '\n');
}

TEST_F(ZmodemFrameTest, ControlBytesEscapedAsTheRulesSay)
{
    // An escaped byte goes out as ZDLE and the byte XOR 0x40: CR 0x0d becomes 0x18 0x4d ('M'), and
    // 0x98 becomes 0x18 0xd8. CR is escaped after '@' or 0xc0 but passes after 'A', unless
    // escape_all is set.
    const struct {
        std::string plain;
        bool escape_all;
        std::string wire;
    } cases[] = {
        {"\x40\x0d", false, "\x40\x18M"},   // CR after '@'
        {"\x41\x0d", false, "\x41\x0d"},
        {"\xc0\x8d", false, "\xc0\x18\xcd"},
        {"\x98", false, "\x98"},
        {"\x98", true, "\x18\xd8"},
        {"\x01\x0d", true, "\x18\x41\x18M"},
        {std::string("\x10\x11\x13\x18\x90\x91\x93", 7), false, "\x18P\x18Q\x18S\x18X\x18\xd0\x18\xd1\x18\xd3"},
        {std::string("\x00\x1f\x7f\xff", 4), false, std::string("\x00\x1f\x7f\xff", 4)},
    };
    for (const auto& c : cases) {
        zs.escape_all = c.escape_all;
        // Whether CR is escaped depends on the byte before it, so the last byte of one case must
        // not carry over into the next.
        zs.last_sent = 0;
        for (char b : c.plain)
            zsendesc(zs, std::uint8_t(b));
        EXPECT_EQ(sent(), c.wire) << c.plain;
    }
}

// Every kind of header with a subpacket of all 256 byte values, each end,
// read back as sent.
TEST_F(ZmodemFrameTest, HeadersAndSubpacketsReadBackInEveryKind)
{
    std::vector<std::uint8_t> data(256);
    for (int i = 0; i < 256; ++i)
        data[std::size_t(i)] = std::uint8_t(i);
    // Three of these bytes are ZDLE, XON and CR, so the header needs escaping as well as the data.
    // Read lowest byte first they make the position 0xff0d1118, which also uses the top bit.
    const std::uint8_t header[4] = {0x18, 0x11, 0x0d, 0xff};
    const struct {
        bool crc32;
        bool escape_all;
    } kinds[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& k : kinds) {
        for (std::uint8_t end : {ZCRCE, ZCRCG, ZCRCQ, ZCRCW}) {
            ZmSession tx;
            tx.use_crc32 = k.crc32;
            tx.escape_all = k.escape_all;
            zsbhdr(tx, ZDATA, header);
            zsdata(tx, data.data(), int(data.size()), end);
            zm_flush(tx);
            arrive(mem_line.from_terminal);
            mem_line.from_terminal.clear();

            // A new reader for each of the 16 combinations, so that nothing kept from the previous
            // one can make a check pass.
            zs = {};
            zs.escape_all = k.escape_all;
            std::uint8_t got_header[4];
            ASSERT_EQ(zgethdr(zs, got_header), ZDATA);
            // The reader was not told the CRC width; it learns it from the header, and zrdata must
            // then check the subpacket with the same width.
            EXPECT_EQ(zs.rx_frame, k.crc32 ? ZBIN32 : ZBIN);
            EXPECT_EQ(zgetpos(got_header), zgetpos(header));
            EXPECT_EQ(zs.rx_pos, zgetpos(header));
            std::uint8_t got[kZmSubpacketMax];
            // The result is the end byte marked with GOTOR, which tells it apart from a data byte;
            // the length comes back separately in rx_count.
            EXPECT_EQ(zrdata(zs, got, kZmSubpacketMax), end | GOTOR);
            ASSERT_EQ(zs.rx_count, 256);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), got));
            EXPECT_TRUE(zs.zmodem_seen);
        }
    }
    const std::uint8_t pos[4] = {0x10, 0x20, 0x30, 0x40};
    zshhdr(zs, ZRPOS, pos);
    zm_flush(zs);
    arrive(mem_line.from_terminal);
    zs = {};
    std::uint8_t got_header[4];
    EXPECT_EQ(zgethdr(zs, got_header), ZRPOS);
    EXPECT_EQ(zs.rx_frame, ZHEX);
    EXPECT_EQ(zs.rx_pos, 0x40302010u);
}

TEST_F(ZmodemFrameTest, ReaderLimitsAndTheirMessages)
{
    // Takes the encoded header straight from the session's buffer without a flush, so that
    // building the cases puts nothing on the line.
    const std::string kZdata16 = [] {
        ZmSession tx;
        zsbhdr(tx, ZDATA, kZero);
        return std::string(reinterpret_cast<const char*>(tx.output), std::size_t(tx.output_end));
    }();
    // Some rows differ from good input by one detail. The first is a valid ZRINIT but for its
    // upper-case CRC digits. Four CANs and 'Q' are an escaped data byte, so that row runs into
    // silence, while five CANs cancel. "abcde" is one byte over its limit of 4.
    const struct {
        std::string wire;
        int max;
        int header;  // expected from zgethdr
        int data;    // expected from zrdata when the header was ZDATA
        std::string message;
    } cases[] = {
        {"**\x18" "B0100000027FED4\r\n", 0, ZM_ERROR, 0, "Got ERROR"},
        {"\x18k", 0, ZM_ERROR, 0, "Got ERROR"},
        {"\x18\x18\x18\x18\x18", 0, ZCAN, 0, "Got ZCAN"},
        {"", 0, ZM_TIMEOUT, 0, "Got TIMEOUT"},
        {kZdata16 + "abc\x18\x18\x18\x18\x18", 16, ZDATA, ZCAN, "Sender Canceled"},
        {kZdata16 + "ab\x18\x18\x18\x18" "Q", 16, ZDATA, ZM_TIMEOUT, "TIMEOUT"},
        {kZdata16 + "abcd\x18h\x01\x02", 16, ZDATA, ZM_ERROR, "Bad CRC"},
        {kZdata16 + "abcd\x18\x02", 16, ZDATA, ZM_ERROR, "Bad data subpacket"},
        {kZdata16 + "abcde", 4, ZDATA, ZM_ERROR, "Data subpacket too long"},
    };
    for (const auto& c : cases) {
        // A reader that stops at an error can leave bytes behind, and the next case would take
        // them for its own start.
        mem_line.to_terminal.clear();
        arrive(c.wire);
        // The readers write their message into the dialog given in zs.dialog, so each case runs
        // inside one and the field is checked after it has ended.
        const HeadlessDialog d = run_in_dialog([&](Hwnd dialog) {
            zs = {};
            zs.dialog = dialog;
            std::uint8_t header[4];
            EXPECT_EQ(zgethdr(zs, header), c.header) << c.wire;
            if (c.header == ZDATA) {
                std::uint8_t buffer[kZmSubpacketMax];
                EXPECT_EQ(zrdata(zs, buffer, c.max), c.data) << c.wire;
            }
        });
        EXPECT_EQ(field(d, kFieldMessage), c.message) << c.wire;
    }
}

// The limit is inclusive: eight bytes with a maximum of 8 must pass, and the end sequence after
// them must not count as a ninth.
TEST_F(ZmodemFrameTest, SubpacketOfTheLongestLengthIsTaken)
{
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ZmSession tx;
    zsbhdr(tx, ZDATA, kZero);
    zsdata(tx, data, 8, ZCRCW);
    zm_flush(tx);
    arrive(mem_line.from_terminal);
    std::uint8_t header[4], buffer[8];
    ASSERT_EQ(zgethdr(zs, header), ZDATA);
    EXPECT_EQ(zrdata(zs, buffer, 8), GOTCRCW);
    EXPECT_EQ(zs.rx_count, 8);
}

TEST_F(ZmodemFrameTest, FourCansAndADataByteAreAnEscape)
{
    arrive("\x18\x18\x18\x18" "Q");
    // 'Q' is 0x51, and 0x51 XOR 0x40 gives 0x11. A fifth CAN in its place would have made it a
    // cancel.
    EXPECT_EQ(zdlread(zs), 0x11);
}

// Garbage that comes faster than the line's speed says it can, as what was
// on its way before a resynchronisation does, does not end the search by
// its count alone.
TEST_F(ZmodemFrameTest, GarbageInABurstDoesNotEndTheSearch)
{
    zs.line_speed = 600;
    // "**", ZDLE and 'Z' begin like a header but name no known format. At 600 bits per second
    // these 4,000-odd bytes would need over a minute, yet here they are all waiting at once.
    arrive(std::string(1000, 'x') + "**\x18Z" + std::string(3000, 'x') + "**\x18" "B00000000000000\r\n");
    std::uint8_t header[4];
    EXPECT_EQ(zgethdr(zs, header), ZRQINIT);
}

// A header that is waiting is read at once: the reader takes what has come
// instead of waiting for more.
TEST_F(ZmodemFrameTest, WaitingHeaderIsReadWithoutWaitingForMore)
{
    arrive("**\x18" "B0100000027fed4\r\n\x11");
    const std::uint32_t start = clock_ms();
    std::uint8_t header[4];
    EXPECT_EQ(zgethdr(zs, header), ZRINIT);
    EXPECT_EQ(header[ZF0], 0x27);
    // The simulated clock moves when something waits, so an unchanged time shows that the reader
    // did not wait at all, not even for bytes after the header.
    EXPECT_EQ(clock_ms(), start);
}

TEST_F(ZmodemFrameTest, AbortDuringAHeaderWaitIsACancel)
{
    // Set before the read on an empty line: the user's abort must come back as the same ZCAN that
    // a cancel from the peer gives, not as a timeout.
    transfer.transfer_abort = true;
    const HeadlessDialog d = run_in_dialog([&](Hwnd dialog) {
        zs.dialog = dialog;
        std::uint8_t header[4];
        EXPECT_EQ(zgethdr(zs, header), ZCAN);
    });
    EXPECT_EQ(field(d, kFieldMessage), "Got ZCAN");
}

TEST_F(ZmodemFrameTest, LineThatHasGoneEndsTheReadWithoutAMessage)
{
    com_close();
    const std::uint32_t start = clock_ms();
    const HeadlessDialog d = run_in_dialog([&](Hwnd dialog) {
        zs.dialog = dialog;
        std::uint8_t header[4];
        EXPECT_EQ(zgethdr(zs, header), ZM_CARRIER_LOST);
    });
    EXPECT_EQ(field(d, kFieldMessage), "");
    // Unlike a timeout, a closed line is reported without any time passing.
    EXPECT_EQ(clock_ms(), start);
}

TEST_F(ZmodemFrameTest, LineModeForTheSessionAndBack)
{
    settings.bits = 7;
    settings.parity = 2;
    settings.flow = 1;
    // Opens the line again so that it takes up the changed settings; SetUp opened it with the
    // earlier ones.
    ASSERT_EQ(com_open(kNoWindow), 1);
    // Restoring before anything was saved is refused with -1. Mode 1 saves the line's state and
    // switches to 8 bits without parity, and mode 0 then puts the saved state back.
    EXPECT_EQ(zlinemode(zs, 0), -1);
    EXPECT_EQ(zlinemode(zs, 1), 0);
    EXPECT_EQ(mem_line.bits, 8);
    EXPECT_EQ(mem_line.parity, 0);
    EXPECT_EQ(mem_line.dcb.flow_replace, kRtsHeldOn);
    EXPECT_EQ(zs.line_speed, settings.baud);
    EXPECT_EQ(zlinemode(zs, 0), 0);
    EXPECT_EQ(mem_line.bits, 7);
    EXPECT_EQ(mem_line.parity, 2);
    EXPECT_EQ(mem_line.dcb.flow_replace, 0x48);
}

// A host that writes without a pause: something waits at every look, and
// the clock moves on only as it writes.
class ChattyHost final : public MemPeer {
public:
    void catch_up() override
    {
        if (looks_ == 0)
            return;
        --looks_;
        // One millisecond a look makes 100,000 looks last 100 simulated seconds, well past the 8
        // allowed below. A settle without a limit of its own would therefore fail the check
        // instead of hanging.
        ++clock_state.simulated_now;
        mem_line.to_terminal.insert(mem_line.to_terminal.end(), 4096, 'x');
    }
    void heard(const std::uint8_t*, int) override {}
    void break_changed(bool) override {}
    void dtr_changed(bool) override {}
    void closed() override {}

private:
    int looks_ = 100000;  // past every limit, and not for ever
};

TEST_F(ZmodemFrameTest, SettlingEndsWhileTheHostKeepsWriting)
{
    ChattyHost host;
    mem_line.peer = &host;
    const std::uint32_t start = clock_ms();
    zm_settle(zs);
    // The line holds a plain pointer to a local object, so it is cleared before the host goes out
    // of scope.
    mem_line.peer = nullptr;
    EXPECT_LE(clock_ms() - start, 8000u);
}

TEST_F(ZmodemFrameTest, CancelSequence)
{
    settings.backsp = 0x08;
    zcancel(zs);
    // Ten CANs are twice the five that the readers take as a cancel, so it still gets through if a
    // few are lost.
    EXPECT_EQ(sent(), std::string(10, '\x18').append(10, '\x08'));
}

// Garbage that keeps coming for a second past the budget ends the search;
// the count goes on through a header start that fails.
class ZmodemFrameTtyTest : public PtyPairTest {};

TEST_F(ZmodemFrameTtyTest, GarbageThatKeepsComingEndsTheSearch)
{
    com.device_specs[0] = path_;
    ASSERT_EQ(com_open(kNoWindow), 1);
    std::atomic<bool> stop{false};
    std::thread host([&] {
        const std::string noise = std::string(500, 'x') + "**\x18Z";
        // With a blocking write the host could get stuck on a full terminal once the reader has
        // stopped; it would then miss the stop flag and join would hang.
        fcntl(master_, F_SETFL, O_NONBLOCK);
        while (!stop) {
            if (write(master_, noise.data(), noise.size()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ZmSession zs;
    // Set by hand, because zlinemode, which fills it in for a session, is not called here.
    zs.line_speed = 2400;
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    const HeadlessDialog d = run_in_dialog([&](Hwnd dialog) {
        zs.dialog = dialog;
        std::uint8_t header[4];
        result = zgethdr(zs, header);
    });
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    // The thread uses locals of this test, and destroying a std::thread that has not been joined
    // ends the program.
    host.join();
    EXPECT_EQ(result, ZM_ERROR);
    EXPECT_EQ(field(d, kFieldMessage), "Garbage count exceeded");
    // Slightly under the one second that the garbage has to keep coming, to leave room for timing
    // differences.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(9));
}

}  // namespace
}  // namespace zem::test
