// Reading the modem's result from what waits on the line.
#include <deque>

#include "dialer/modem_result.h"
#include "dialer_fixture.h"

namespace zem::test {
namespace {

constexpr std::uint32_t kWaitMs = 15000;

class ModemResultTest : public DialerTest {
protected:
    ModemResult read(const std::string& waiting)
    {
        open_port();
        mem_line.to_terminal.assign(waiting.begin(), waiting.end());
        return read_modem_result(clock_ms() + kWaitMs);
    }
    std::string left() const { return unread_input(); }
};

TEST_F(ModemResultTest, OneResultLineIsReadAndTheRestStays)
{
    struct Case {
        const char* waiting;
        ResultKind kind;
        std::uint32_t speed;
        const char* text;
        const char* left;
    };
    const Case cases[] = {
        {"7\r", ResultKind::retry, 0, "7", ""},
        {"ATDT5551234\r7\r", ResultKind::retry, 0, "7", ""},
        {"ATDT5551234\r\r\nBUSY\r\n", ResultKind::retry, 0, "BUSY", "\n"},
        {"\r\nCONNECT 2400\r\nlogin: ", ResultKind::connected, 2400, "CONNECT 2400", "\nlogin: "},
        {"1\rlogin: ", ResultKind::connected, 0, "1", "login: "},
        {"10\r", ResultKind::connected, 2400, "10", ""},
        {"5\r", ResultKind::connected, 1200, "5", ""},
        {"12\r", ResultKind::connected, 0, "12", ""},
        {"connect 9600/ARQ\r\n", ResultKind::connected, 9600, "connect 9600/ARQ", "\n"},
        {"CONNECT 57600\r\n", ResultKind::connected, 57600, "CONNECT 57600", "\n"},
        {"CONNECT 115200/V42\r\n", ResultKind::connected, 115200, "CONNECT 115200/V42", "\n"},
        // The modem's own line speed: no serial port runs at it.
        {"CONNECT 33600\r\n", ResultKind::connected, 0, "CONNECT 33600", "\n"},
        {"CONNECT\r\n", ResultKind::connected, 0, "CONNECT", "\n"},
        {"NO DIAL TONE\r\n", ResultKind::no_dial_tone, 0, "NO DIAL TONE", "\n"},
        {"6\r", ResultKind::no_dial_tone, 0, "6", ""},
        {"NO ANSWER\r\n", ResultKind::retry, 0, "NO ANSWER", "\n"},
        {"8\r", ResultKind::retry, 0, "8", ""},
        {"  OK  \r\n", ResultKind::connected, 0, "OK", "\n"},
        // A code with nothing after it is whole once the line is quiet.
        {"1", ResultKind::connected, 0, "1", ""},
        {"BUSY", ResultKind::retry, 0, "BUSY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        TearDown();
        SetUp();
        const ModemResult r = read(c.waiting);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.speed, c.speed);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(left(), c.left);
        EXPECT_LT(elapsed_ms(), 1000u);
    }
}

TEST_F(ModemResultTest, NothingButEchoAndBlankLinesIsATimeOut)
{
    for (const char* waiting : {"", "\r\n\r\n", "ATDT5551234\r", "at dt 5551234\r\n  \r\n"}) {
        SCOPED_TRACE(waiting);
        TearDown();
        SetUp();
        EXPECT_EQ(read(waiting).kind, ResultKind::timed_out);
        EXPECT_EQ(elapsed_ms(), kWaitMs);
    }
}

// A line error is noted; the result that came with it is still read.
TEST_F(ModemResultTest, ResultWithALineErrorIsStillRead)
{
    mem_line.pending_error = 0x0004;  // parity
    const ModemResult r = read("1\r");
    EXPECT_EQ(r.kind, ResultKind::connected);
    EXPECT_EQ(mem_line.flushes, 0);
    EXPECT_TRUE(line_intake.line_error);
}

TEST_F(ModemResultTest, ResultArrivingInPiecesIsReadWhole)
{
    open_port();
    mem_line.to_terminal = {'C', 'O', 'N'};
    // After the quarter the dialer gives a result to come in, and before
    // the line has been quiet for long.
    at(400, [](Hwnd) {
        for (char c : std::string("NECT 1200\r\n"))
            mem_line.to_terminal.push_back(std::uint8_t(c));
    });
    start_actions();
    const ModemResult r = read_modem_result(clock_ms() + kWaitMs);
    EXPECT_EQ(r.text, "CONNECT 1200");
    EXPECT_EQ(r.speed, 1200);
}

}  // namespace
}  // namespace zem::test
