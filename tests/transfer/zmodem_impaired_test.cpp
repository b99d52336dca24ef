// ZMODEM over lines that lose and damage bytes, and sessions that either end
// cancels: the files come through whole or the transfer ends as the user
// and the peer expect.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "comm/com_port.h"
#include "support/temp_dir.h"
#include "support/zem_test.h"
#include "transfer/peer_line.h"
#include "transfer/zmodem_peer.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/zmodem.h"
#include "support/test_bytes.h"

namespace zem::test {
namespace {

std::string noisy(unsigned seed, const char* rate, const std::string& command)
{
    return std::string(NOISY_LINE_PATH) + " --seed " + std::to_string(seed) + " --rate " + rate + " -- '" + command +
           "'";
}

// What the dialog would do on the user's behalf while the transfer runs: a
// timer looks at the progress and acts once it has gone far enough.
struct Watcher {
    std::function<bool()> far_enough;
    std::function<void()> act;
    bool acted = false;
};

Watcher watcher;

MResult watch_proc(Hwnd w, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg == WM_TIMER && !watcher.acted && watcher.far_enough()) {
        watcher.acted = true;
        watcher.act();
    }
    return ws_def_window_proc(w, msg, mp1, mp2);
}

class ZmodemImpairedTest : public ZmodemPeerTest {
protected:
    void SetUp() override
    {
        ZmodemPeerTest::SetUp();
        watcher = {};
    }
    void TearDown() override
    {
        watcher = {};
        ZmodemPeerTest::TearDown();
    }
    void watch(std::function<bool()> far_enough, std::function<void()> act)
    {
        watcher.far_enough = std::move(far_enough);
        watcher.act = std::move(act);
        watcher.acted = false;
        ws_start_timer(create_test_window(watch_proc), 1, 5);
    }
    // The process id the peer's script wrote.
    pid_t peer_pid(const char* file = "peer.pid") const
    {
        pid_t pid = -1;
        std::ifstream(host_ + "/" + file) >> pid;
        return pid;
    }
    // The command, with the line held open by its shell once it has gone.
    static std::string kept_up(const std::string& command)
    {
        return "echo $$ > line.pid; exec 3<&0; (" + command + " <&3 3<&- & echo $! > peer.pid; wait); exec sleep 90";
    }
    void end_line()
    {
        kill(peer_pid("line.pid"), SIGKILL);
        peer_.finish();
    }
};

TEST_F(ZmodemImpairedTest, ReceiverThatFailsChecksGetsEverySubpacketAgain)
{
    const std::string data = test_data(200000, 1);
    make_file(path("data.bin"), data);
    EXPECT_EQ(send_to("rz -q --errors 30000", {path("data.bin")}), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_TRUE(file_text(host("data.bin")) == data);
}

TEST_F(ZmodemImpairedTest, NoisyLineEachWay)
{
    const std::string data = test_data(300000, 2);
    make_file(host("data.bin"), data);
    make_file(path("data.bin"), data);
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::filesystem::remove(pc("data.bin"));
        EXPECT_EQ(receive_from(noisy(seed, "4e-6", "sz -q data.bin")), 1);
        peer_.finish();
        EXPECT_TRUE(file_text(pc("data.bin")) == data);

        std::filesystem::remove(host("data.bin"));
        EXPECT_EQ(send_to(noisy(seed, "4e-6", "rz -q"), {path("data.bin")}), 1);
        peer_.finish();
        EXPECT_TRUE(file_text(host("data.bin")) == data);
    }
}

// One flip in 5 000 bytes each way, where sz goes on: rz's requests to go
// back come damaged now and then, and the send must not wait for rz to ask
// again until it gives up.
TEST_F(ZmodemImpairedTest, SendGoesOnThroughNoiseWhereSzDoes)
{
    const std::string data = test_data(2000000, 9);
    make_file(path("data.bin"), data);
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::filesystem::remove(host("data.bin"));
        EXPECT_EQ(send_to(noisy(seed, "2.5e-5", "rz -q"), {path("data.bin")}), 1);
        peer_.finish();
        EXPECT_TRUE(file_text(host("data.bin")) == data);
    }
}

TEST_F(ZmodemImpairedTest, PeerThatCancelsEndsTheTransfer)
{
    make_file(host("big.bin"), test_data(5000000, 3));
    watch([] { return zm_receiver.bytes_written > 200000; }, [this] { kill(peer_pid(), SIGTERM); });
    EXPECT_EQ(receive_from("sh -c 'echo $$ > peer.pid; exec sz -q big.bin'"), 0);
    peer_.finish();
    EXPECT_TRUE(watcher.acted);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Sender Canceled");

    make_file(path("out.bin"), test_data(5000000, 4));
    watch([] { return zm_sender.tx_pos > 200000; }, [this] { kill(peer_pid(), SIGTERM); });
    EXPECT_EQ(send_to("sh -c 'echo $$ > peer.pid; exec rz -q'", {path("out.bin")}), 0);
    peer_.finish();
    EXPECT_EQ(field(dialog_, kFieldMessage), "Got ZCAN");
}

// The peer is killed while the line stays up (its shell holds the line
// open): the transfer ends within a minute of the peer's last word, and
// says why; a send shows only what the receiver said it had.
TEST_F(ZmodemImpairedTest, PeerKilledWithTheLineUpEndsTheTransferEachWay)
{
    const std::string gone = "No answer for 40 seconds: the other end has gone";
    using Clock = std::chrono::steady_clock;
    Clock::time_point killed;
    const auto kill_peer = [&] {
        kill(peer_pid(), SIGKILL);
        killed = Clock::now();
    };
    make_file(host("big.bin"), test_data(20000000, 7));
    watch([] { return zm_receiver.bytes_written > 200000; }, kill_peer);
    EXPECT_EQ(receive_from(kept_up("sz -q big.bin")), 0);
    EXPECT_TRUE(watcher.acted);
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(60));
    EXPECT_EQ(field(dialog_, kFieldMessage), gone);
    end_line();

    make_file(path("out.bin"), test_data(20000000, 8));
    watch([] { return zm_sender.tx_pos > 2000000; }, kill_peer);
    EXPECT_EQ(send_to(kept_up("rz -q"), {path("out.bin")}), 0);
    EXPECT_TRUE(watcher.acted);
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(60));
    EXPECT_EQ(field(dialog_, kFieldMessage), gone);
    EXPECT_LT(std::atoi(field(dialog_, kFieldPercent).c_str()), 100);
    end_line();
}

// Cancel ends the transfer within 5 s, says who cancelled, and the peer
// hears of it.
TEST_F(ZmodemImpairedTest, CancelFromZemReachesThePeer)
{
    std::chrono::steady_clock::time_point cancelled;
    const auto cancel = [&] {
        transfer.transfer_abort = true;
        cancelled = std::chrono::steady_clock::now();
    };
    make_file(host("big.bin"), test_data(5000000, 5));
    watch([] { return zm_receiver.bytes_written > 200000; }, cancel);
    EXPECT_EQ(receive_from("sz -q big.bin"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    EXPECT_EQ(field(dialog_, kFieldMessage), "User Canceled");
    auto start = std::chrono::steady_clock::now();
    EXPECT_NE(peer_.finish(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

    transfer.transfer_abort = false;
    make_file(path("out.bin"), test_data(5000000, 6));
    watch([] { return zm_sender.tx_pos > 200000; }, cancel);
    EXPECT_EQ(send_to("rz -q", {path("out.bin")}), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    start = std::chrono::steady_clock::now();
    EXPECT_NE(peer_.finish(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

}  // namespace
}  // namespace zem::test
