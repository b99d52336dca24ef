// Network lines through the COM layer against a scripted server on
// loopback: the negotiation ZEM answers, the COM port control it sends and
// follows, and the failures, each reported once with the port closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "comm/com_port.h"
#include "comm/device_net.h"
#include "comm/telnet.h"
#include "config/settings.h"
#include "shell/status_line.h"
#include "shell/ws_headless.h"
#include "support/test_bytes.h"
#include "support/zem_test.h"

namespace zem::test {
namespace {

using namespace telnet;

// The payload goes in as given, without doubling 0xFF, so a caller must write such a byte twice:
// {11, 0xFF, 0xFF} carries one value of 255.
std::string com_port_sb(std::initializer_list<int> payload)
{
    return bytes({kIac, kSb, kComPort}) + bytes(payload) + bytes({kIac, kSe});
}

// The options ZEM puts forward as soon as a telnet line opens, before the server has said a word.
const std::string kOffers = bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga});
// The matching consent, option by option: a WILL is met by DO and a DO by WILL.
const std::string kAgreed = bytes({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSga, kIac, kWill, kSga});

// A server on 127.0.0.1 that the test plays by hand: what it sends is the
// test's, what ZEM sent it is kept.
class ScriptedServer {
public:
    // The constructor leaves the port at zero, so the system picks a free one and getsockname
    // reads it back. Listening starts here, so a client can connect before accept_client() is
    // called.
    explicit ScriptedServer(int backlog = 4)
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(listen_, reinterpret_cast<sockaddr*>(&a), size);
        listen(listen_, backlog);
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    ~ScriptedServer()
    {
        hang_up();
        close(listen_);
    }
    // The address part with its colon is 10 characters long, and the tests cut the port out with
    // substr(10); another address here would break them.
    std::string where() const { return "127.0.0.1:" + std::to_string(port_); }
    int listener() const { return listen_; }
    bool accept_client()
    {
        pollfd p{listen_, POLLIN, 0};
        // A client that never comes fails the test after five seconds instead of hanging it in
        // accept4.
        if (poll(&p, 1, 5000) != 1)
            return false;
        client_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    // MSG_NOSIGNAL turns a send to a closed peer into an error; without it SIGPIPE would end the
    // test program.
    void send(const std::string& data) { ::send(client_, data.data(), data.size(), MSG_NOSIGNAL); }
    void hang_up()
    {
        if (client_ >= 0)
            close(client_);
        // Marks the socket as gone, so the destructor can hang up again after a test did, without
        // closing a descriptor number that may by then belong to something else.
        client_ = -1;
    }
    // Takes what ZEM has sent so far into received().
    void collect()
    {
        char buffer[4096];
        // The loop ends when nothing is waiting, when the peer has closed, or when there is no
        // client, so it never blocks.
        for (ssize_t n; client_ >= 0 && (n = recv(client_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            received_.append(buffer, std::size_t(n));
    }
    // Hands over what has come since the last take() and empties the store, so each check in a
    // test sees just the bytes of its own step.
    std::string take()
    {
        collect();
        std::string all;
        all.swap(received_);
        return all;
    }

private:
    int listen_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string received_;
};

class NetworkLineTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        window_ = create_test_window();
    }
    // Opens COM1 on the spec, as the window does.
    bool open(const std::string& spec)
    {
        com.device_specs[0] = spec;
        settings.port = 1;
        return com_open(window_) == 1;
    }
    // Runs the line for ms of real time as the loop does, and takes what
    // the host sent into data_.
    void run_line(std::uint32_t ms)
    {
        const std::uint32_t end = clock_ms() + ms;
        while (!deadline_passed(clock_ms(), end)) {
            if (const int waiting = com_rx_count(); waiting > 0) {
                std::string chunk(std::size_t(waiting), '\0');
                // The chunk is cut to the number of bytes com_read really gave, so no padding
                // zeros reach data_.
                chunk.resize(std::size_t(com_read(reinterpret_cast<std::uint8_t*>(chunk.data()), waiting)));
                data_ += chunk;
            }
            server_.collect();
            // Waits of at most 10 ms bring the loop back to server_.collect() often, since input
            // at the server's end is not what this wait is for; the smaller bound keeps it from
            // running past the end.
            com_wait_input(std::min(end, clock_ms() + 10));
        }
    }
    std::string status() { return com.port_handle ? com.port_handle->line_status() : ""; }

    Hwnd window_ = kNoWindow;
    ScriptedServer server_;
    std::string data_;
};

TEST_F(NetworkLineTest, TelnetAnswersTheServerAndCarriesDataBothWays)
{
    ASSERT_TRUE(open("telnet:" + server_.where()));
    ASSERT_TRUE(server_.accept_client());
    run_line(100);
    EXPECT_EQ(server_.take(), kOffers);
    // Agreement, a request already in effect, the terminal type asked with
    // the subnegotiation split over two reads, then the window size.
    server_.send(kAgreed + bytes({kIac, kDo, kBinary, kIac, kDo, kTtype, kIac, kSb, kTtype}));
    // Running the line here makes ZEM read the opening of the terminal type request by itself; the
    // rest of it, from the byte 1 on, arrives with the next send.
    run_line(100);
    server_.send(bytes({1, kIac, kSe, kIac, kDo, kNaws}) + "A" + bytes({kIac, kIac}) + "B");
    run_line(100);
    // The second DO for binary has no answer in this list: replying to a request already in effect
    // could set both ends answering each other for ever.
    EXPECT_EQ(server_.take(), bytes({kIac, kWill, kTtype, kIac, kSb, kTtype, 0}) + "VT220" +
                                  bytes({kIac, kSe, kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}));
    // The doubled IAC comes through as one 0xFF byte. The literal is split because "\xffB" would
    // be read as one longer hex escape.
    EXPECT_EQ(data_, "A\xff" "B");
    com_set_screen({132, 24, {"VT220", "VT100"}});
    com_put_string("\xff\r");
    run_line(100);
    // A new screen width is reported unasked once the server has agreed to window sizes. The typed
    // 0xFF goes out doubled, and the carriage return goes alone because binary mode is in effect.
    EXPECT_EQ(server_.take(), bytes({kIac, kSb, kNaws, 0, 132, 0, 24, kIac, kSe, kIac, kIac, '\r'}));
    EXPECT_EQ(status(), "telnet");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(NetworkLineTest, ComPortControlSetsTheLineAndFollowsWhatTheServerReports)
{
    settings.baud = 57600;
    settings.flow = 1;
    ASSERT_TRUE(open("rfc2217:" + server_.where()));
    ASSERT_TRUE(server_.accept_client());
    run_line(100);
    EXPECT_EQ(server_.take(), kOffers + bytes({kIac, kWill, kComPort}));
    // Nothing is asked of the port before the server agrees.
    server_.send(kAgreed + bytes({kIac, kDo, kComPort}));
    run_line(100);
    // The speed is sent as four bytes, highest first: 57600 is 0xE100, so 0, 0, 0xE1, 0. The mask
    // after command 11 is a single 255, doubled for the wire.
    const std::string expected = com_port_sb({1, 0, 0, 0xE1, 0}) + com_port_sb({2, 8}) + com_port_sb({3, 1}) +
                                 com_port_sb({4, 1}) + com_port_sb({5, 3}) + com_port_sb({5, 8}) +
                                 com_port_sb({5, 11}) + com_port_sb({11, 0xFF, 0xFF}) + com_port_sb({10, 0x0E});
    EXPECT_EQ(server_.take(), expected);
    // The replies, matched by kind; the server's speed is the one shown.
    server_.send(com_port_sb({101, 0, 0, 0x96, 0}) + com_port_sb({102, 8}) + com_port_sb({103, 1}) +
                 com_port_sb({104, 2}) + com_port_sb({105, 3}) + com_port_sb({107, 0xB0}));
    run_line(100);
    // Each reply carries its request's number plus 100. The server grants 0x9600, which is 38400,
    // and two stop bits, so the status shows these and not the 57600 and one stop bit that were
    // asked for.
    EXPECT_EQ(status(), "rfc2217 38400 8N2");
    std::uint8_t signals = 0;
    ASSERT_TRUE(com_modem_signals(signals));
    // 0xB0 is 0x80 + 0x20 + 0x10: carrier, data set ready and clear to send. The later 0x20 leaves
    // data set ready alone, so com_carrier() must drop to 0.
    EXPECT_EQ(signals, kCarrierDetect | kDataSetReady | kClearToSend);
    server_.send(com_port_sb({107, 0x20}));
    run_line(100);
    ASSERT_TRUE(com_modem_signals(signals));
    EXPECT_EQ(signals, kDataSetReady);
    EXPECT_EQ(com_carrier(), 0);
    // A change goes at once; a break is held, then let go; the 0xFF of a
    // speed is doubled.
    com_set_baud(131071);
    com_send_break();
    run_line(100);
    // 131071 is 0x0001FFFF, so the four bytes are 0, 1, 0xFF, 0xFF, and each 0xFF is written
    // twice.
    EXPECT_EQ(server_.take(), bytes({kIac, kSb, kComPort, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, kIac, kSe}) +
                                  com_port_sb({5, 5}) + com_port_sb({5, 6}));
    // DTR and RTS were never answered: one note, and the line goes on.
    run_line(3000);
    // The speed shown is still 38400, because the server never confirmed the change to 131071.
    EXPECT_EQ(status(), "rfc2217 38400 8N2, No reply from the server to the DTR change");
    server_.send("still here");
    run_line(100);
    EXPECT_EQ(data_, "still here");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(NetworkLineTest, ARefusedComPortOptionLeavesAPlainTelnetLine)
{
    ASSERT_TRUE(open("rfc2217:" + server_.where()));
    ASSERT_TRUE(server_.accept_client());
    server_.send(kAgreed + bytes({kIac, kDont, kComPort}));
    run_line(100);
    com_set_baud(19200);
    // Without COM port control there is no way to reach the far DTR, so the call reports failure,
    // and the speed change above puts nothing on the wire.
    EXPECT_EQ(com_set_dtr(false), 0);
    com_send_break();
    com_put_string("x");
    run_line(100);
    // The break still gets through, as the plain telnet command IAC BRK in place of the COM port
    // requests for break on and off.
    EXPECT_EQ(server_.take(), kOffers + bytes({kIac, kWill, kComPort, kIac, kBrk}) + "x");
    EXPECT_EQ(status(), "telnet, Server refused COM port control");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(NetworkLineTest, AnUnansweredComPortOfferIsNotedOnce)
{
    ASSERT_TRUE(open("rfc2217:" + server_.where()));
    ASSERT_TRUE(server_.accept_client());
    server_.send(kAgreed);
    // The server agrees to the rest but stays silent on the COM port option, for long enough that
    // ZEM stops waiting and notes it.
    run_line(3200);
    EXPECT_EQ(status(), "telnet, No answer from the server to COM port control");
    com_set_baud(19200);
    run_line(100);
    // Silence counts as a refusal here: neither the settings of the opening nor the later speed
    // change were sent.
    EXPECT_EQ(server_.take(), kOffers + bytes({kIac, kWill, kComPort}));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(NetworkLineTest, EachFailureIsOneBoxNamingTheHostAndTheReason)
{
    // The server is destroyed when the lambda returns, which closes its listener, so the number is
    // a real port on which nobody listens any more.
    const int closed_port = [] {
        ScriptedServer gone;
        return std::stoi(gone.where().substr(10));
    }();
    struct Case {
        std::string spec;
        std::string box;  // the start of its text
    };
    const Case cases[] = {
        {"tcp:127.0.0.1:" + std::to_string(closed_port),
         "Connection refused by 127.0.0.1:" + std::to_string(closed_port)},
        {"telnet:nosuch.invalid:23", "Cannot find the host 'nosuch.invalid': "},
        {"tcp:host", "No port number in 'tcp:host'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        // Emptied for each case, so that the count of one below means one box per failure.
        headless_ws.boxes.clear();
        EXPECT_FALSE(open(c.spec));
        ASSERT_EQ(headless_ws.boxes.size(), 1u);
        // Only the start is compared, because the reason given for an unknown host comes from the
        // system and its wording varies.
        EXPECT_EQ(headless_ws.boxes[0].text.substr(0, c.box.size()), c.box);
        EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_CRITICAL);
        EXPECT_EQ(com.open_port, 0);
    }
}

TEST_F(NetworkLineTest, AServerThatClosesIsReportedOnceWithThePortClosedFirst)
{
    ASSERT_TRUE(open("tcp:" + server_.where()));
    ASSERT_TRUE(server_.accept_client());
    server_.send("bye");
    server_.hang_up();
    run_line(200);
    // Bytes sent before the hang-up must still be delivered; the end of the line may not overtake
    // them.
    EXPECT_EQ(data_, "bye");
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "The line has closed: " + server_.where() + " closed the connection");
    EXPECT_EQ(com.open_port, 0);
}

// The window procedure is a plain function without access to the fixture, so it leaves its
// findings in globals; SetUp resets the count for each test.
int timer_ticks = 0;
std::string status_while_connecting;

MResult counting_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg == WM_TIMER) {
        ++timer_ticks;
        // Taken during a timer message, this is the status line as it stands while com_open has
        // not yet returned.
        status_while_connecting = status_line_text(clock_ms());
    }
    return ws_def_window_proc(window, msg, mp1, mp2);
}

// A server whose queue is full never answers the connect.
class SilentServerTest : public NetworkLineTest {
protected:
    // The listener has a backlog of 0, which on Linux still leaves room for one waiting
    // connection. The filler takes that place and is never accepted, so the next connect gets no
    // answer, neither accepted nor refused.
    void SetUp() override
    {
        NetworkLineTest::SetUp();
        window_ = create_test_window(counting_proc);
        timer_ticks = 0;
        filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(std::stoi(silent_.where().substr(10))));
        connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    void TearDown() override
    {
        close(filler_);
        NetworkLineTest::TearDown();
    }
    ScriptedServer silent_{0};
    int filler_ = -1;
};

TEST_F(SilentServerTest, TheConnectTimesOutWithTheWindowAlive)
{
    ws_start_timer(window_, 1, 100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(open("tcp:" + silent_.where()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Half a second of slack allows for timer rounding, while still ruling out an early failure
    // such as a refusal.
    EXPECT_GE(seconds, kConnectTimeoutMs / 1000.0 - 0.5);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "No answer from " + silent_.where() + " within 10 seconds");
    // The timer kept coming while the connect was waited for, and the
    // status line said what was going on.
    EXPECT_GT(timer_ticks, 20);
    // The text is cut at the first column separator, so the other columns of the status line do
    // not matter.
    EXPECT_EQ(status_while_connecting.substr(0, status_while_connecting.find(" \u2502")),
              "Connecting to " + silent_.where() + " (Escape cancels)");
}

TEST_F(SilentServerTest, EscapeCancelsTheConnectWithoutABox)
{
    // The key is queued first because open() does not return until the connect has ended; the
    // message is there to be found once the wait starts.
    post_named_key(window_, KeyName::esc);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(open("tcp:" + silent_.where()));
    // Ending within two seconds shows that the key stopped the connect, not the ten-second limit.
    // A cancel is the user's own choice, so no box follows.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_EQ(com.open_port, 0);
}

}  // namespace
}  // namespace zem::test
