// Kermit against C-Kermit, the host-side program, on an exec: line: files go
// both ways with its settings varied, and each one must arrive unchanged.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "config/settings.h"
#include "kermit_dialog.h"
#include "peer_line.h"
#include "support/temp_dir.h"
#include "transfer/kermit_transfer.h"

namespace zem::test {
namespace {

constexpr int kHostEndChecks = 500;
constexpr auto kHostEndCheck = std::chrono::milliseconds(20);

// Every byte value, runs of each length a repeat count can take, and the
// prefix characters as data.
std::string all_bytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += char(i);
    for (int run = 1; run <= 200; run += 7)
        s += std::string(std::size_t(run), char(run * 37));
    s += "##~~&&!!" + std::string(300, '~') + std::string(95, '#') + std::string(2, '\r') + "\n\n\n\r\n";
    for (int i = 255; i >= 0; --i)
        s += char(i);
    return s;
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

const std::string kUtf8Text =
    "Gr\xC3\xBC\xC3\x9F" "e, na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 \xE2\x9C\x93\n"
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E and tabs\tinside\n\n\nlast line\n";

const char* const kHostReceive = "kermit -Y -q -i -r";
const char* const kHostServer = "kermit -Y -q -i -x";

// The host sends with its start-up delay off.
std::string host_send(const std::string& files, const std::string& settings = "", const char* mode = "-i")
{
    return std::string("kermit -Y -q ") + mode + " -C '" + settings + "set delay 0,msend " + files + ",exit'";
}

class KermitInteropTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directory(host(""));
        std::filesystem::create_directory(local(""));
    }

    std::string host(const std::string& name) const { return path("host/" + name); }
    std::string local(const std::string& name) const { return path("local/" + name); }

    // Writes the file list as the file selector does.
    std::string list_of(const std::vector<std::string>& files)
    {
        const std::string list = path("FLlist");
        std::ofstream out(list);
        for (const std::string& f : files)
            out << f << "\n";
        return list;
    }

    // Runs the operation with the host command in its directory on the line;
    // when the host program is meant to end, gives it time to.
    KermitRun run(const std::string& command, KermitPlan plan, bool host_ends = true)
    {
        com.device_specs[0] = "exec:cd " + host("") + " && " + command;
        EXPECT_EQ(com_open(kNoWindow), 1);
        const KermitRun result = run_kermit_dialog(plan);
        host_ended_ = com_carrier() == 0;
        for (int i = 0; host_ends && i < kHostEndChecks && !host_ended_; ++i) {
            std::this_thread::sleep_for(kHostEndCheck);
            host_ended_ = com_carrier() == 0;
        }
        com_close();
        return result;
    }

    KermitRun send(const std::string& command, const std::vector<std::string>& files, int op = kKermitSendBinary)
    {
        list_ = list_of(files);
        return run(command, {op, nullptr, list_.c_str()});
    }

    KermitRun receive(const std::string& command, int op = kKermitReceiveBinary)
    {
        directory_ = local("");
        return run(command, {op, directory_.c_str(), nullptr});
    }

    KermitRun get(const std::string& spec, int op = kKermitGetBinary)
    {
        directory_ = local("");
        spec_ = spec;
        return run(kHostServer, {op, directory_.c_str(), spec_.c_str()}, (op & kKermitAndFinish) != 0);
    }

    bool host_ended_ = false;
    std::string list_, directory_, spec_;
};

TEST_F(KermitInteropTest, BinaryBothWays)
{
    make_file(local("all.bin"), all_bytes());
    const KermitRun sent = send(kHostReceive, {local("all.bin")});
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("all.bin")), all_bytes());
    EXPECT_EQ(sent.file, local("all.bin"));
    EXPECT_EQ(sent.bytes, std::to_string(all_bytes().size()));
    EXPECT_EQ(sent.percent, "100");

    make_file(host("back.bin"), all_bytes());
    const KermitRun received = receive(host_send("back.bin"));
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("back.bin")), all_bytes());
    EXPECT_EQ(received.file, local("back.bin"));
    EXPECT_EQ(received.bytes, std::to_string(all_bytes().size()));
}

// Three files, the last long enough for the sequence number to wrap, with an
// empty one between.
TEST_F(KermitInteropTest, BatchWithEmptyFileAndWrappingSequence)
{
    const std::string big = random_bytes(400'000, 1);
    make_file(local("one.bin"), all_bytes());
    make_file(local("empty.dat"), "");
    make_file(local("big.bin"), big);
    const KermitRun sent = send(kHostReceive, {local("one.bin"), local("empty.dat"), local("big.bin")});
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("one.bin")), all_bytes());
    ASSERT_TRUE(std::filesystem::exists(host("empty.dat")));
    EXPECT_EQ(file_text(host("empty.dat")), "");
    EXPECT_EQ(file_text(host("big.bin")), big);
    EXPECT_TRUE(host_ended_);

    make_file(host("a.bin"), big);
    make_file(host("b.dat"), "");
    make_file(host("c.bin"), all_bytes());
    const KermitRun received = receive(host_send("a.bin b.dat c.bin"));
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("a.bin")), big);
    ASSERT_TRUE(std::filesystem::exists(local("b.dat")));
    EXPECT_EQ(file_text(local("b.dat")), "");
    EXPECT_EQ(file_text(local("c.bin")), all_bytes());
}

TEST_F(KermitInteropTest, TextWithUtf8BothWays)
{
    make_file(local("notes.txt"), kUtf8Text);
    const KermitRun sent = send("kermit -Y -q -T -r", {local("notes.txt")}, kKermitSendText);
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("notes.txt")), kUtf8Text);

    make_file(host("back.txt"), kUtf8Text);
    const KermitRun received = receive(host_send("back.txt", "", "-T"), kKermitReceiveText);
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("back.txt")), kUtf8Text);
}

// Binary mode keeps the line ends the text conversion would change.
TEST_F(KermitInteropTest, BinaryModeKeepsLineEnds)
{
    const std::string crlf = "one\r\ntwo\r\n";
    make_file(local("dos.txt"), crlf);
    EXPECT_EQ(send("kermit -Y -q -i -r", {local("dos.txt")}).result, 1);
    EXPECT_EQ(file_text(host("dos.txt")), crlf);
}

// --- attributes ----------------------------------------------------------------

constexpr std::int64_t kOldDate = 1'500'000'000;  // a date no file here has by chance

void set_date(const std::string& file, std::int64_t seconds)
{
    const std::chrono::sys_seconds when{std::chrono::seconds(seconds)};
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

std::int64_t date_of(const std::string& file)
{
    const auto when = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

const std::string kLfText = "first line\nsecond line\n\nlast\n";

// The host chooses each file's mode itself and says it in the attributes:
// with our defaults the text file comes with our line ends and the binary
// one unchanged, each dated as the host had it, with its percentage.
TEST_F(KermitInteropTest, MixedBatchReceivedIntactWithTheDefaults)
{
    make_file(host("notes.txt"), kLfText);
    make_file(host("all.bin"), all_bytes());
    set_date(host("notes.txt"), kOldDate);
    set_date(host("all.bin"), kOldDate + 3600);
    const KermitRun received = receive(host_send("notes.txt all.bin", "", ""));
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("notes.txt")), kLfText);
    EXPECT_EQ(file_text(local("all.bin")), all_bytes());
    EXPECT_EQ(date_of(local("notes.txt")), kOldDate);
    EXPECT_EQ(date_of(local("all.bin")), kOldDate + 3600);
    EXPECT_EQ(received.percent, "100");
}

// We say each file's mode, length and date: the host, left to the
// attributes, stores the binary file unchanged and keeps the dates; a file
// sent as text comes to it with its own line ends.
TEST_F(KermitInteropTest, MixedBatchSentIntactWithItsDates)
{
    make_file(local("notes.txt"), kLfText);
    make_file(local("all.bin"), all_bytes());
    set_date(local("notes.txt"), kOldDate);
    set_date(local("all.bin"), kOldDate + 60);
    const KermitRun sent = send("kermit -Y -q -r", {local("notes.txt"), local("all.bin")});
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("notes.txt")), kLfText);
    EXPECT_EQ(file_text(host("all.bin")), all_bytes());
    EXPECT_EQ(date_of(host("notes.txt")), kOldDate);
    EXPECT_EQ(date_of(host("all.bin")), kOldDate + 60);

    make_file(local("dos.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(send("kermit -Y -q -i -r", {local("dos.txt")}, kKermitSendText).result, 1);
    EXPECT_EQ(file_text(host("dos.txt")), "one\ntwo\n");
}

// gkermit keeps no dates and sends every file in one mode, but says which.
TEST_F(KermitInteropTest, GkermitTextBothWaysWithTheDefaults)
{
    make_file(host("notes.txt"), kLfText);
    const KermitRun received = receive("gkermit -q -T -s notes.txt");
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("notes.txt")), kLfText);
    EXPECT_EQ(received.percent, "100");

    make_file(local("up.txt"), kLfText);
    make_file(local("up.bin"), all_bytes());
    EXPECT_EQ(send("gkermit -q -r", {local("up.txt")}, kKermitSendText).result, 1);
    EXPECT_EQ(send("gkermit -q -r", {local("up.bin")}).result, 1);
    EXPECT_EQ(file_text(host("up.txt")), kLfText);
    EXPECT_EQ(file_text(host("up.bin")), all_bytes());

    make_file(host("back.bin"), all_bytes());
    const KermitRun binary = receive("gkermit -q -i -s back.bin");
    EXPECT_EQ(binary.result, 1) << binary.message;
    EXPECT_EQ(file_text(local("back.bin")), all_bytes());
}

// The host's own settings, each tried in both directions.
struct HostSettings {
    const char* name;
    const char* settings;  // SET commands, each ended by a comma
};

const HostSettings kHostSettings[] = {
    {"BlockCheck1", "set block-check 1,"},
    {"BlockCheck2", "set block-check 2,"},
    {"BlockCheck3", "set block-check 3,"},
    {"ShortPackets", "set receive packet-length 94,set send packet-length 94,"},
    {"RepeatCountsOff", "set repeat counts off,"},
    {"ControlPrefixingAll", "set control-prefixing all,"},
    {"ControlPrefixBang", "set send control-prefix !,"},
    {"EndOfPacketLf", "set receive end-of-packet 10,"},
    {"RepeatPrefixBang", "set repeat prefix !,"},
    {"WindowOffered", "set window 8,"},
    {"MediumPackets", "set receive packet-length 500,"},
};

class KermitHostSettingsTest : public KermitInteropTest, public ::testing::WithParamInterface<HostSettings> {};

TEST_P(KermitHostSettingsTest, BothWays)
{
    const std::string data = all_bytes() + random_bytes(20'000, 2);
    const std::string settings = GetParam().settings;
    make_file(local("out.bin"), data);
    const KermitRun sent = send("kermit -Y -q -i -C '" + settings + "receive,exit'", {local("out.bin")});
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("out.bin")), data);

    make_file(host("in.bin"), data);
    const KermitRun received = receive(host_send("in.bin", settings));
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("in.bin")), data);
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitHostSettingsTest, ::testing::ValuesIn(kHostSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's own maximum as -e gives it: short packets, so ours fall back.
TEST_F(KermitInteropTest, ShortPacketsFromTheCommandLine)
{
    const std::string data = random_bytes(30'000, 3);
    make_file(local("e94.bin"), data);
    EXPECT_EQ(send("kermit -Y -q -i -e 94 -r", {local("e94.bin")}).result, 1);
    EXPECT_EQ(file_text(host("e94.bin")), data);
}

// Even parity: the host sets the 8th bit of each byte as parity, so data
// bytes with bit 7 go prefixed. A pseudo-terminal takes no parity setting,
// so the line stays 8 bits and the parity bits reach us as the host sent them.
TEST_F(KermitInteropTest, EvenParityWithEighthBitPrefixing)
{
    const std::string data = all_bytes();
    make_file(local("p.bin"), data);
    list_ = list_of({local("p.bin")});
    com.device_specs[0] = "exec:cd " + host("") + " && kermit -Y -q -i -p e -r";
    ASSERT_EQ(com_open(kNoWindow), 1);
    settings.parity = 2;
    const KermitRun sent = run_kermit_dialog({kKermitSendBinary, nullptr, list_.c_str()});
    com_close();
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("p.bin")), data);

    make_file(host("q.bin"), data);
    settings.parity = 0;
    com.device_specs[0] = "exec:cd " + host("") + " && " + host_send("q.bin", "", "-i -p e");
    ASSERT_EQ(com_open(kNoWindow), 1);
    directory_ = local("");
    settings.parity = 2;
    const KermitRun received = run_kermit_dialog({kKermitReceiveBinary, directory_.c_str(), nullptr});
    com_close();
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_EQ(file_text(local("q.bin")), data);
}

// The host keeps names as they are, so the prefix characters in them must
// survive the packets.
TEST_F(KermitInteropTest, NamesWithPrefixCharacters)
{
    make_file(local("a#b~c&d.bin"), all_bytes());
    EXPECT_EQ(send("kermit -Y -q -i -C 'set file names literal,receive,exit'", {local("a#b~c&d.bin")}).result, 1);
    EXPECT_EQ(file_text(host("a#b~c&d.bin")), all_bytes());

    make_file(host("x~y#z&w.bin"), "name test");
    EXPECT_EQ(receive(host_send("x~y#z&w.bin", "set file names literal,")).result, 1);
    EXPECT_EQ(file_text(local("x~y#z&w.bin")), "name test");
}

// Noise both ways, one bit in 2000 flipped and one byte in 2000 lost, the
// same for the same seed: the transfer gets through, the file unchanged.
class KermitNoisyLineTest : public KermitInteropTest, public ::testing::WithParamInterface<int> {
protected:
    std::string noisy(const std::string& command) const
    {
        return std::string("'" NOISY_LINE_PATH "' --seed ") + std::to_string(GetParam()) +
               " --rate 5e-4 -- \"" + command + "\"";
    }
};

TEST_P(KermitNoisyLineTest, BothWays)
{
    const std::string data = all_bytes() + random_bytes(40'000, unsigned(GetParam()));
    make_file(local("out.bin"), data);
    // The host takes the file through its receive command: started with -r,
    // it took a data packet whose type letter a flipped bit had made E for
    // an error packet and quit, which one of these seeds brings about.
    const KermitRun sent = send(noisy("kermit -Y -q -i -C 'receive,exit'"), {local("out.bin")});
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_TRUE(file_text(host("out.bin")) == data);

    make_file(host("in.bin"), data);
    const KermitRun received = receive(noisy(host_send("in.bin")));
    EXPECT_EQ(received.result, 1) << received.message;
    EXPECT_TRUE(file_text(local("in.bin")) == data);
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitNoisyLineTest, ::testing::Values(1, 2, 3, 4, 5));

// The host takes a window of 4: each loss on the line brings a run of
// refusals of the packet lost, one at each packet after it, which must cost
// that packet one try, not one each (the seed is one that ran out of tries
// when they did).
class KermitNoisyWindowTest : public KermitNoisyLineTest {};

TEST_P(KermitNoisyWindowTest, WindowedSend)
{
    const std::string data = random_bytes(60'000, unsigned(GetParam()) + 10);
    make_file(local("w.bin"), data);
    const KermitRun sent = send(noisy("kermit -Y -q -i -C 'set window 4,receive,exit'"), {local("w.bin")});
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_TRUE(file_text(host("w.bin")) == data);
}

INSTANTIATE_TEST_SUITE_P(Kermit, KermitNoisyWindowTest, ::testing::Values(2));

// A stray XOFF on a tty line kept under software flow, with C-Kermit two
// pseudo-terminals away: it stops nothing, either way, and costs no wait
// for room that never comes.
TEST_F(KermitInteropTest, StrayXoffStopsNothing)
{
    settings.flow = 0;
    const std::string xoff = "'" NOISY_LINE_PATH "' --seed 1 --rate 0 --xoff out:3 -- ";
    const std::string data = random_bytes(20'000, 6);
    make_file(local("x.bin"), data);
    make_file(host("y.bin"), data);
    list_ = list_of({local("x.bin")});
    directory_ = local("");
    const struct {
        const char* host_command;
        KermitPlan plan;
        std::string arrived;
    } cases[] = {
        {"kermit -Y -q -i -r", {kKermitSendBinary, nullptr, list_.c_str()}, host("x.bin")},
        {"kermit -Y -q -i -C 'set delay 0,send y.bin,exit'", {kKermitReceiveBinary, directory_.c_str(), nullptr},
         local("y.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host_command);
        PeerLine line;
        ASSERT_TRUE(line.start(host(""), xoff + "\"" + c.host_command + "\""));
        ASSERT_EQ(com_open(kNoWindow), 1);
        const std::uint32_t start = clock_ms();
        const KermitRun run = run_kermit_dialog(c.plan);
        EXPECT_LT(clock_ms() - start, kTransmitWaitMs);
        line.finish();
        EXPECT_EQ(run.result, 1) << run.message;
        EXPECT_TRUE(file_text(c.arrived) == data);
    }
}

// The host is killed mid-file while the line stays up (the shell that ran
// it holds the line on): the transfer ends, either way, within a minute of
// the last packet, and says why.
TEST_F(KermitInteropTest, HostKilledWhileTheLineStaysUp)
{
    // Long enough to be under way still when the host is killed.
    const std::string data = random_bytes(30'000'000, 7);
    make_file(local("up.bin"), data);
    make_file(host("down.bin"), data);
    list_ = list_of({local("up.bin")});
    directory_ = local("");
    const struct {
        const char* host_command;
        KermitPlan plan;
        std::string arriving_in;  // where the file being sent grows
    } cases[] = {
        {"kermit -Y -q -i -r", {kKermitSendBinary, nullptr, list_.c_str()}, host("")},
        {"kermit -Y -q -i -C 'set delay 0,send down.bin,exit'", {kKermitReceiveBinary, directory_.c_str(), nullptr},
         local("")},
    };
    // A file part-way there: more than a megabyte, less than all. The
    // receiver may rename it meanwhile.
    const auto under_way = [&](const std::string& dir) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
            const auto size = entry.file_size(error);
            if (!error && size > 1'000'000 && size < data.size())
                return true;
        }
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host_command);
        const std::string pid_file = host("kermit.pid");
        std::filesystem::remove(pid_file);
        // A job in the background reads from /dev/null unless told otherwise.
        const std::string command =
            std::string("exec 3<&0; ") + c.host_command + " <&3 & echo $! > kermit.pid; wait; exec sleep 300";
        com.device_specs[0] = "exec:cd " + host("") + " && " + command;
        ASSERT_EQ(com_open(kNoWindow), 1);
        std::atomic<std::uint32_t> killed_at{0};
        std::atomic<bool> killed{false};
        std::thread killer([&] {
            for (int i = 0; i < 10'000 && !under_way(c.arriving_in); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (const int pid = std::stoi("0" + file_text(pid_file)); pid > 0)
                killed = kill(pid, SIGKILL) == 0;
            killed_at = clock_ms();
        });
        const KermitRun run = run_kermit_dialog(c.plan);
        killer.join();
        com_close();
        ASSERT_TRUE(killed);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.message, "No packet from the far end for 50 seconds");
        EXPECT_LT(clock_ms() - killed_at, 60'000u);
    }
}

TEST_F(KermitInteropTest, GetOneFile)
{
    make_file(host("wanted.bin"), all_bytes());
    const KermitRun got = get("wanted.bin");
    EXPECT_EQ(got.result, 1) << got.message;
    EXPECT_EQ(file_text(local("wanted.bin")), all_bytes());
    EXPECT_FALSE(host_ended_);  // no Finish asked: the server waits on
}

TEST_F(KermitInteropTest, GetWildcardThenFinish)
{
    make_file(host("one.dat"), "first");
    make_file(host("two.dat"), all_bytes());
    make_file(host("other.txt"), "not asked for");
    const KermitRun got = get("*.dat", kKermitGetBinary | kKermitAndFinish);
    EXPECT_EQ(got.result, 1) << got.message;
    EXPECT_EQ(file_text(local("one.dat")), "first");
    EXPECT_EQ(file_text(local("two.dat")), all_bytes());
    EXPECT_FALSE(std::filesystem::exists(local("other.txt")));
    EXPECT_TRUE(host_ended_);
}

// The server takes the braced name whole; it names the file it sends with
// the blank converted.
TEST_F(KermitInteropTest, GetANameWithBlanks)
{
    make_file(host("my file.bin"), all_bytes());
    make_file(host("my"), "not asked for");
    const KermitRun got = get("my file.bin");
    EXPECT_EQ(got.result, 1) << got.message;
    EXPECT_EQ(file_text(local("my_file.bin")), all_bytes());
    EXPECT_FALSE(std::filesystem::exists(local("my")));
}

TEST_F(KermitInteropTest, GetMissingFileShowsTheServersMessage)
{
    const KermitRun got = get("nothere.bin");
    EXPECT_EQ(got.result, 0);
    EXPECT_NE(got.message.find("not found"), std::string::npos) << got.message;
    EXPECT_TRUE(std::filesystem::is_empty(local("")));
}

TEST_F(KermitInteropTest, SendThenFinish)
{
    make_file(local("up.bin"), all_bytes());
    const KermitRun sent = send(kHostServer, {local("up.bin")}, kKermitSendBinary | kKermitAndFinish);
    EXPECT_EQ(sent.result, 1) << sent.message;
    EXPECT_EQ(file_text(host("up.bin")), all_bytes());
    EXPECT_TRUE(host_ended_);
}

TEST_F(KermitInteropTest, FinishAlone)
{
    EXPECT_EQ(run(kHostServer, {kKermitFinish, nullptr, nullptr}).result, 1);
    EXPECT_TRUE(host_ended_);
}

TEST_F(KermitInteropTest, CancelInTheMiddleOfASend)
{
    make_file(local("long.bin"), random_bytes(3'000'000, 4));
    list_ = list_of({local("long.bin")});
    const KermitRun sent = run(kHostReceive, {kKermitSendBinary, nullptr, list_.c_str(), 200'000});
    EXPECT_EQ(sent.result, -1);
    EXPECT_EQ(sent.message, "Aborted by User");
    EXPECT_TRUE(host_ended_);  // the host had the error packet
}

TEST_F(KermitInteropTest, CancelInTheMiddleOfAReceive)
{
    make_file(host("long.bin"), random_bytes(3'000'000, 5));
    directory_ = local("");
    const KermitRun received = run(host_send("long.bin"), {kKermitReceiveBinary, directory_.c_str(), nullptr, 200'000});
    EXPECT_EQ(received.result, -1);
    EXPECT_EQ(received.message, "Aborted by User");
    EXPECT_TRUE(host_ended_);
}

}  // namespace
}  // namespace zem::test
