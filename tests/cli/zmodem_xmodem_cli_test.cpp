// zem-cli send and receive by ZMODEM and XMODEM against lrzsz behind socat,
// run as a user runs them: the files moved, the result and the exit status.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "transfer/peer_line.h"
#include "support/test_bytes.h"

namespace zem::test {
namespace {

// What XMODEM delivers: the data, then the sender's padding to a block end
// (ZEM pads with NUL, sx with SUB).
bool padded(const std::string& got, const std::string& data, char pad)
{
    // The size test comes first: it keeps the unsigned subtraction from wrapping and the later
    // search inside the string. 70001 bytes in 128-byte blocks arrive as 547 blocks or 70016
    // bytes, so with 15 bytes of padding; the limit of 1024 leaves room for the larger block too.
    // With no padding at all the last search starts at the end and finds nothing, which passes.
    return got.size() >= data.size() && got.size() - data.size() < 1024 && got.compare(0, data.size(), data) == 0 &&
           got.find_first_not_of(pad, data.size()) == std::string::npos;
}

// Splits at white space only and knows no quotes, so an argument that holds a blank has to be
// added to the result by the caller.
std::vector<std::string> split_words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Two directories keep the sides apart: the peer works in host/ and zem-cli in the test's own
// directory, so a file of the same name can exist on both sides and be compared.
class ZmodemXmodemCliTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // Read after the base set-up, so that it names the directory the test really runs in.
        here_ = std::filesystem::current_path().string();
        mkdir((here_ + "/host").c_str(), 0755);
        // A value inherited from the developer's environment would be passed on to zem-cli.
        unsetenv("DOWNLOAD_DIR");
    }
    std::string host(const std::string& name) const { return here_ + "/host/" + name; }
    // zem-cli with the peer command running in host/ at the line's far end.
    CliResult run_with(const std::string& peer, const std::string& args)
    {
        // A peer that fails to start leaves zem-cli unrun and peer_status_ as it was.
        if (!peer_.start(here_ + "/host", peer))
            return {};
        CliResult result = run(args + " --com1 '" + here_ + "/host/line'");
        // The peer is waited for only after zem-cli has ended, since it has to serve the line
        // during the run.
        peer_status_ = peer_.finish();
        return result;
    }
    PeerLine peer_;
    int peer_status_ = -1;
    std::string here_;
};

TEST_F(ZmodemXmodemCliTest, EachProtocolMovesTheFileBothWays)
{
    const std::string data = random_bytes(70001, 7);
    // zem_sends decides which side gets the source file and where the copy is looked for. xmodem
    // marks the cases where the protocol carries neither name nor length: the receiver is told
    // got.bin, and the copy may be padded.
    struct Case {
        const char* peer;
        const char* args;
        bool zem_sends;
        bool xmodem;
    };
    const Case cases[] = {
        {"rx -q got.bin", "send --protocol xmodem data.bin", true, true},
        {"rx -q got.bin", "send --protocol xmodem-1k data.bin", true, true},
        {"sx -q data.bin", "receive --protocol xmodem --dir got --name got.bin", false, true},
        {"sx -q data.bin", "receive --protocol xmodem-crc --dir got --name got.bin", false, true},
        {"sx -kq data.bin", "receive --protocol xmodem-crc --dir got --name got.bin", false, true},
        {"rz -q", "send --protocol zmodem data.bin", true, false},
        {"sz -q data.bin", "receive --protocol zmodem --dir got", false, false},
        {"rb -q", "send --protocol ymodem data.bin", true, false},
        {"sb -q data.bin", "receive --protocol ymodem --dir got", false, false},
        {"sb -q data.bin", "receive --protocol ymodem-g --dir got", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + " / " + c.args);
        // A copy left by the case before would satisfy the comparison even if nothing was moved
        // this time.
        std::filesystem::remove_all("host");
        std::filesystem::remove_all("got");
        mkdir("host", 0755);
        mkdir("got", 0755);
        make_file(c.zem_sends ? "data.bin" : host("data.bin"), data);
        const CliResult r = run_with(c.peer, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), "result complete");
        EXPECT_EQ(peer_status_, 0) << peer_.log();
        // Sending by XMODEM ends in host/got.bin, for example, and receiving by ZMODEM in
        // got/data.bin.
        const std::string got = file_text(c.zem_sends ? host(c.xmodem ? "got.bin" : "data.bin")
                                                      : here_ + (c.xmodem ? "/got/got.bin" : "/got/data.bin"));
        if (c.xmodem)
            EXPECT_TRUE(padded(got, data, '\x1a')) << got.size();
        else
            EXPECT_EQ(got, data);
    }
}

// A YMODEM sender's block 0 is no XMODEM data: the receive ends with the
// reason, and the file it was to make is not left behind.
TEST_F(ZmodemXmodemCliTest, XmodemReceiveRefusesAYmodemSender)
{
    make_file(host("data.bin"), random_bytes(5000, 8));
    mkdir("got", 0755);
    for (const char* protocol : {"xmodem", "xmodem-crc"}) {
        SCOPED_TRACE(protocol);
        const CliResult r = run_with("sb -q data.bin", std::string("receive --protocol ") + protocol + " --dir got");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(std::find(r.out.begin(), r.out.end(), "message YMODEM sender: use Ymodem Receive"), r.out.end());
        // sb has to fail as well: a zero would mean that it took its file for delivered.
        EXPECT_NE(peer_status_, 0);
        EXPECT_TRUE(std::filesystem::is_empty("got"));
    }
}

TEST_F(ZmodemXmodemCliTest, ZmodemBatchWithAnEmptyFile)
{
    const std::vector<std::string> names{"a.bin", "empty.bin", "c.txt", "d.bin"};
    // The sizes are 5000, 0, 15000 and 20000 bytes. The empty file stands second, so the two after
    // it show that the batch goes on past a file without data.
    for (std::size_t i = 0; i < names.size(); ++i)
        make_file(names[i], names[i] == "empty.bin" ? "" : random_bytes(5000 * (i + 1), unsigned(i)));
    const CliResult r = run_with("rz -q", "send --protocol zmodem a.bin empty.bin c.txt d.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(peer_status_, 0) << peer_.log();
    for (const std::string& name : names)
        EXPECT_EQ(file_text(host(name)), file_text(name)) << name;
}

TEST_F(ZmodemXmodemCliTest, FilesLeftOutAreNamedWithExitFour)
{
    // The receiver keeps the file it has and takes the next.
    make_file("keep.bin", "new");
    make_file(host("keep.bin"), "old");
    make_file("next.bin", "next");
    // One file left out is enough for status 4, even though next.bin arrives.
    CliResult r = run_with("rz -q -p", "send --protocol zmodem keep.bin next.bin");
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("not sent: " + here_ + "/keep.bin\n"), std::string::npos) << r.err;
    EXPECT_EQ(file_text(host("keep.bin")), "old");
    EXPECT_EQ(file_text(host("next.bin")), "next");

    // ZEM asks before it overwrites, whatever the sender's overwrite (-y)
    // or resume (-r) option: No skips the file, --overwrite says Yes.
    make_file(host("mine.bin"), "theirs");
    mkdir("got", 0755);
    for (const char* option : {"", "-y", "-r"}) {
        SCOPED_TRACE(option);
        // Written anew for each option, because the --overwrite run of the pass before left
        // "theirs" in it.
        make_file("got/mine.bin", "mine");
        r = run_with(std::string("sz -q ") + option + " mine.bin", "receive --protocol zmodem --dir got");
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find("box Zmodem: OK to Overwrite Existing File?"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("skipped: "), std::string::npos) << r.err;
        EXPECT_EQ(file_text("got/mine.bin"), "mine");
        // --overwrite answers the question rather than suppressing it, so the same box text is
        // still expected in the error output.
        r = run_with(std::string("sz -q ") + option + " mine.bin", "receive --protocol zmodem --dir got --overwrite");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("box Zmodem: OK to Overwrite Existing File?"), std::string::npos) << r.err;
        EXPECT_EQ(file_text("got/mine.bin"), "theirs");
    }
}

// The user types sz at the host's shell: the receive starts by itself into
// the download directory.
TEST_F(ZmodemXmodemCliTest, ASenderStartedFromTheShellIsReceivedBySelf)
{
    const std::string data = random_bytes(200000, 3);
    make_file(host("data.bin"), data);
    mkdir("got", 0755);
    // connect is given no --dir, so the directory has to come from the environment.
    setenv("DOWNLOAD_DIR", (here_ + "/got").c_str(), 1);
    const CliResult r =
        run("connect --com1 \"exec:cd '" + here_ + "/host' && exec /bin/sh\" --send 'sz -q data.bin^M' --wait 3");
    unsetenv("DOWNLOAD_DIR");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "box ZEM: File Transfer Complete\n");
    EXPECT_EQ(file_text("got/data.bin"), data);
}

TEST_F(ZmodemXmodemCliTest, SlowWaitForASilentPeerUsesLittleProcessorTime)
{
    make_file("data.bin", "data");
    mkdir("got", 0755);
    for (const char* args : {"receive --protocol zmodem --dir got", "receive --protocol xmodem-crc --dir got",
                             "send --protocol zmodem data.bin", "send --protocol xmodem data.bin"}) {
        SCOPED_TRACE(args);
        std::vector<std::string> argv = split_words(args);
        // These are added as whole words because "exec:sleep 60" must stay one argument. The sleep
        // outlasts the limit of 5 seconds, so the line stays open and silent until zem-cli itself
        // gives up.
        for (const char* more : {"--com1", "exec:sleep 60", "--max-seconds", "5"})
            argv.emplace_back(more);
        const MeasuredRun run = run_measured(argv);
        EXPECT_EQ(run.result.status, 3) << run.result.err;
        // The lower bound shows that the wait was not cut short. 0.2 seconds of processor time in
        // 5 is 4 percent, which a loop that polls without sleeping would far exceed.
        EXPECT_GT(run.seconds, 4.5);
        EXPECT_LT(run.cpu_seconds, 0.2);
    }
}

}  // namespace
}  // namespace zem::test
