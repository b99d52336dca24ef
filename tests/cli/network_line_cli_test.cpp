// zem-cli over network lines to ser2net on loopback, with the real sz, rz
// and C-Kermit at the served pseudo-terminal's far end: every kind of line
// carries every byte value both ways, and COM port control reaches the port.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/ser2net.h"
#include "support/test_bytes.h"
#include "transfer/peer_line.h"

namespace zem::test {
namespace {

// Every byte value, then runs of what Telnet escapes or rewrites.
std::string awkward_bytes()
{
    std::string data = test_data(20000, 22);
    for (int i = 0; i < 200; ++i)
        data += std::string("\xff\xff\r\0\r\0\r\n\xff", 9);
    return data;
}

class NetworkLineCliTest : public CliTest {
protected:
    void SetUp() override
    {
        if (ser2net_missing())
            GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
        CliTest::SetUp();
        here_ = std::filesystem::current_path().string();
    }
    std::string host(const std::string& name) const { return here_ + "/host/" + name; }
    // The peer at the served line's far end and ser2net serving it as kind.
    bool serve(const std::string& kind, const std::string& peer, bool trace = false)
    {
        std::filesystem::remove_all("host");
        mkdir("host", 0755);
        return peer_.start(here_ + "/host", peer) && server_.start(here_, kind, here_ + "/host/line", trace);
    }
    std::string spec(const std::string& kind) const { return kind + ":" + server_.where(); }

    PeerLine peer_;
    Ser2net server_;
    std::string here_;
};

TEST_F(NetworkLineCliTest, ZmodemAndKermitMoveEveryByteOverEachKindOfLine)
{
    const std::string data = awkward_bytes();
    struct Case {
        const char* peer;
        const char* args;
        bool zem_sends;
    };
    const Case cases[] = {
        {"sz -q data.bin", "receive --protocol zmodem --dir got", false},
        {"rz -q", "send --protocol zmodem data.bin", true},
        // C-Kermit wants a terminal of its own to receive on.
        {"socat - 'EXEC:kermit -Y -q -i -r,pty,raw,echo=0,setsid,ctty'", "send --protocol kermit --binary data.bin",
         true},
    };
    for (const char* kind : {"tcp", "telnet", "rfc2217"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " / " + c.peer);
            ASSERT_TRUE(serve(kind, c.peer));
            std::filesystem::remove_all("got");
            mkdir("got", 0755);
            make_file(c.zem_sends ? "data.bin" : host("data.bin"), data);
            const CliResult r = run(std::string(c.args) + " --com1 " + spec(kind));
            EXPECT_EQ(r.status, 0) << r.err;
            ASSERT_FALSE(r.out.empty());
            EXPECT_EQ(r.out.back(), "result complete");
            EXPECT_EQ(peer_.finish(), 0) << peer_.log();
            const std::string got = file_text(c.zem_sends ? host("data.bin") : here_ + "/got/data.bin");
            EXPECT_TRUE(got == data) << got.size() << " bytes of " << data.size();
            server_.stop();
        }
    }
}

std::string served_speed(const std::string& device)
{
    std::FILE* pipe = popen(("stty -F '" + device + "' speed 2>/dev/null").c_str(), "r");
    char text[32] = "";
    if (pipe) {
        if (!std::fgets(text, sizeof text, pipe))
            text[0] = '\0';
        pclose(pipe);
    }
    std::string speed(text);
    while (!speed.empty() && speed.back() == '\n')
        speed.pop_back();
    return speed;
}

// The served port takes the speed ZEM sets, and a Send Break (F5) reaches
// it: held and let go with COM port control, the server's own break on a
// plain Telnet line.
TEST_F(NetworkLineCliTest, TheServedPortTakesTheSpeedAndTheBreak)
{
    const bool traced = access(kStrace, X_OK) == 0;
    struct Case {
        const char* kind;
        const char* speed;  // as stty shows the served port while ZEM is on it
        std::vector<std::string> ioctls;
    };
    const Case cases[] = {
        {"rfc2217", "57600", {"TIOCSBRK", "TIOCCBRK"}},
        {"telnet", "9600", {"TCSBRK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(serve(c.kind, "sleep 5", traced));
        const pid_t cli =
            start_cli({"connect", "--com1", spec(c.kind), "--set", "baud=57600", "--wait", "2", "--key", "f5"});
        std::string speed;
        for (int i = 0; i < 200 && (speed = served_speed(here_ + "/host/line")) != c.speed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(speed, c.speed);
        const MeasuredRun run = finish_cli(cli, std::chrono::steady_clock::now());
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        server_.stop();
        if (!traced)
            continue;
        const std::string trace = file_text("ioctl.log");
        std::size_t at = 0;
        for (const std::string& call : c.ioctls) {
            at = trace.find(call, at);
            EXPECT_NE(at, std::string::npos) << call;
        }
    }
    if (!traced)
        GTEST_SKIP() << "strace is not installed: the breaks were sent but not seen at the port";
}

// vttest served through Telnet, on a terminal of its own behind the served
// port, draws what it draws on an exec: line.
TEST_F(NetworkLineCliTest, VttestThroughTelnetShowsTheScreensItShowsDirectly)
{
    std::filesystem::remove_all("host");
    mkdir("host", 0755);
    make_file("host/vttest.sh", "stty rows 24 cols 80\nTERM=vt220 exec vttest\n");
    const std::string line = here_ + "/host/line";
    const pid_t far_end = fork();
    if (far_end == 0) {
        const std::string pty = "pty,raw,echo=0,link=" + line + ",wait-slave";
        const std::string exec = "EXEC:sh " + here_ + "/host/vttest.sh,pty,setsid,ctty,stderr";
        execlp("socat", "socat", pty.c_str(), exec.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    struct stat st;
    for (int i = 0; i < 500 && lstat(line.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server_.start(here_, "telnet", line));
    // The far end's terminal is at 38400; the speed is on vttest's menu.
    const std::string options = " --set baud=38400 --wait 2";
    const CliResult served = run("connect --com1 " + spec("telnet") + options);
    server_.stop();
    kill(far_end, SIGTERM);
    waitpid(far_end, nullptr, 0);
    const CliResult direct = run("connect --com1 exec:vttest" + options);
    ASSERT_GE(direct.out.size(), std::size_t(kRows));
    ASSERT_GE(served.out.size(), std::size_t(kRows));
    EXPECT_NE(direct.out[20].find("Enter choice number"), std::string::npos) << direct.out[20];
    for (int row = 0; row < kRows; ++row)
        EXPECT_EQ(served.out[std::size_t(row)], direct.out[std::size_t(row)]) << "row " << row;
}

}  // namespace
}  // namespace zem::test
