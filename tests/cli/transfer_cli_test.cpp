// zem-cli send, receive, get and finish against C-Kermit on an exec: line, run
// as a user runs them: what they print, how they end, and the files moved.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_bytes.h"

namespace zem::test {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Waits (generously) until the file holds the text.
bool file_comes_to_hold(const std::string& name, const std::string& text)
{
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    // The file is read afresh on each round because another process may still be writing it. The
    // text may stand anywhere in it, so a short marker is enough.
    while (Clock::now() < give_up) {
        if (file_text(name).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The lines without the percentages.
Lines without_percent(const Lines& lines)
{
    Lines out;
    for (const std::string& line : lines)
        if (!line.starts_with("percent "))
            out.push_back(line);
    return out;
}

// The percentages shown for each file, in order.
std::vector<std::vector<int>> percents_by_file(const Lines& lines)
{
    // A percentage seen before the first "file" line is dropped, as there is no list to hold it. A
    // file without percentages keeps an empty list, so positions still match the order of the
    // files: "file a", "percent 50", "percent 100", "file b" gives {{50, 100}, {}}.
    std::vector<std::vector<int>> out;
    for (const std::string& line : lines) {
        if (line.starts_with("file "))
            out.emplace_back();
        else if (line.starts_with("percent ") && !out.empty())
            out.back().push_back(std::stoi(line.substr(8)));
    }
    return out;
}

// zem-cli running in the background, its output read as it comes.
class Running {
public:
    // Forks a shell that becomes the tool, with standard output on a pipe that line() reads and
    // standard error in stderr.txt in the current directory. The arguments pass through the shell,
    // so the caller quotes them.
    explicit Running(const std::string& args)
    {
        int fds[2];
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and a
        // constructor cannot hold one.
        EXPECT_EQ(pipe(fds), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // Once the write end is standard output, both pipe descriptors are closed, so the tool
            // does not hold spare copies of the pipe.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            // The shell's exec puts the tool in the shell's own process, so pid_ is the tool
            // itself. Without it a signal could reach the shell and not the tool.
            const std::string command = "exec '" ZEM_CLI_PATH "' " + args + " 2>stderr.txt";
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and the buffered output
            // that the child copied from the test process.
            _exit(127);
        }
        // The parent must drop its write end: while it held one, read() would never report the end
        // of the output.
        close(fds[1]);
        out_ = fds[0];
    }
    // Still owning a process here means end() was not reached, for instance after a failed ASSERT.
    // The process is killed and reaped so that it does not outlive the test.
    ~Running()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    // The next line of standard output, or "" at its end.
    std::string line()
    {
        // The limit holds for each call, not for the whole run. When it passes, the result is "",
        // the same as at the end of the output.
        const auto give_up = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < give_up) {
            // The buffer is searched before anything is read, since one read can bring several
            // lines. After "file a\nbytes 4\n" arrives, this call returns "file a" and the next
            // returns "bytes 4" without touching the pipe.
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            pollfd p{out_, POLLIN, 0};
            // Waiting at most a second at a time lets the loop look at its deadline again. A
            // timeout or an interrupted poll just goes round once more.
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            // Zero is the end of the output and a negative count an error; both end the reading,
            // and text without a closing newline is not returned.
            if (n <= 0)
                break;
            pending_.append(buffer, std::size_t(n));
        }
        return "";
    }
    // Only sends the signal and does not wait; end() then collects what the tool still prints and
    // how it exits.
    void signal(int number) const { kill(pid_, number); }
    // The rest of the output, and the exit status.
    int end(Lines& rest)
    {
        // The output is drained before the wait. The other way round, a tool blocked on a full
        // pipe would never exit and waitpid() would hang.
        for (std::string l; !(l = line()).empty();)
            rest.push_back(l);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The process is reaped, so its number may be given to another one; clearing it keeps the
        // destructor from killing that.
        pid_ = -1;
        // A tool killed by a signal gives -1, so a test that expects 3 also shows that the tool
        // handled the signal and exited by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Above zero only while there is a child left to reap.
    pid_t pid_ = -1;
    int out_ = -1;
    // Bytes read from the pipe but not yet returned as lines.
    std::string pending_;
};

class TransferCliTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // Absolute, because the far-end commands change into "host" before they use a path built
        // from it.
        here_ = std::filesystem::current_path().string();
        std::filesystem::create_directory("host");
        // A value in the environment of whoever runs the tests would change where received files
        // are stored.
        unsetenv("DOWNLOAD_DIR");
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a value set by one test would otherwise
        // reach the next.
        unsetenv("DOWNLOAD_DIR");
        CliTest::TearDown();
    }
    // The --com1 option for C-Kermit run in "host" with the options given.
    std::string kermit_line(const std::string& options) const
    {
        // The whole option stands in double quotes for the local shell, and the directory in
        // single quotes for the shell on the line. The options may therefore hold single quotes,
        // as logged_kermit_line() does, but no plain double quotes.
        return "--com1 \"exec:cd '" + here_ + "/host' && kermit -Y -q " + options + "\"";
    }
    // C-Kermit whose packets, both ways, are logged to host/packets.log.
    std::string logged_kermit_line(const std::string& commands) const
    {
        // The commands are a comma-separated list for C-Kermit. Logging comes first so that the
        // packets of the commands after it are in the log. The list sits in single quotes and must
        // hold none itself.
        return kermit_line("-C 'log packets " + here_ + "/host/packets.log," + commands + "'");
    }
    // A far end that answers nothing and keeps what it is sent.
    std::string recorder_line() const
    {
        // Raw mode without echo keeps the terminal from sending the packets back or altering their
        // bytes, so the file holds just what the tool sent.
        return "--com1 \"exec:stty raw -echo; cat > '" + here_ + "/recorded.bin'\"";
    }
    // tool is the subcommand with its own options, drop the lost packet as "in:K" or "out:K",
    // kermit the options of the far end, and operand the file or spec. sent and arrived are the
    // two paths whose contents must match at the end.
    void expect_complete_when_lost(const std::string& tool, const std::string& drop, const std::string& kermit,
                                   const std::string& operand, const std::string& sent, const std::string& arrived);
    std::string here_;
};

TEST_F(TransferCliTest, SendTakesABatchInTheOrderGiven)
{
    // Each of the 256 byte values comes four times, so control characters and bytes above 127 all
    // have to survive the packets.
    std::string all_bytes;
    for (int i = 0; i < 1024; ++i)
        all_bytes += char(i & 0xFF);
    const struct {
        std::string name;
        std::string bytes;
    } files[] = {
        {"all bytes.bin", all_bytes},
        {"empty", ""},
        {"big.bin", random_bytes(350 * 1024, 1)},  // the sequence number wraps
    };
    std::string args;
    for (const auto& f : files) {
        make_file(f.name, f.bytes);
        // Quoted for the shell, since one of the names has a blank in it.
        args += " '" + f.name + "'";
    }
    const CliResult r = run("send --protocol kermit --binary " + kermit_line("-i -r") + args);
    EXPECT_EQ(r.status, 0) << r.err;
    Lines expected;
    for (const auto& f : files) {
        expected.push_back("file " + here_ + "/" + f.name);
        // An empty file is announced with its "file" line but has no "bytes" line.
        if (!f.bytes.empty())
            expected.push_back("bytes " + std::to_string(f.bytes.size()));
    }
    expected.push_back("result complete");
    EXPECT_EQ(without_percent(r.out), expected);
    // Each change of the percentage, up to 100 for a file with bytes in it.
    const std::vector<std::vector<int>> percents = percents_by_file(r.out);
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(percents.size(), std::size(files));
    for (std::size_t f = 0; f < percents.size(); ++f) {
        SCOPED_TRACE(files[f].name);
        // Looks for a neighbouring pair whose first value is not smaller than its second; finding
        // none means the values strictly rise. {35, 64, 100} passes, while {35, 35} and {64, 35}
        // fail. An empty list passes too.
        EXPECT_TRUE(std::adjacent_find(percents[f].begin(), percents[f].end(), std::greater_equal<int>()) ==
                    percents[f].end());
        // Here -1 stands for no percentages at all, which is what the empty file must show; the
        // other files must end at 100.
        EXPECT_EQ(percents[f].empty() ? -1 : percents[f].back(), files[f].bytes.empty() ? -1 : 100);
    }
    // Progress has to be shown along the way and not only at the end: the big file needs at least
    // eleven different values.
    EXPECT_GT(percents[2].size(), 10u);
    EXPECT_EQ(r.err, "box ZEM: File Transfer Complete\n");
    // C-Kermit stores a blank in a name as an underscore.
    for (const auto& f : files)
        EXPECT_EQ(file_text("host/" + (f.name == "all bytes.bin" ? "all_bytes.bin" : f.name)), f.bytes) << f.name;
    // The list file the send was given is gone with it.
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_FALSE(e.path().filename().string().starts_with("FL")) << e.path();
}

TEST_F(TransferCliTest, ReceiveStoresTextWithLinuxLineEndsWhereItIsTold)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit after it,
    // and "\x9fe" would be read as one character.
    const std::string text = "gr\xc3\xbc\xc3\x9f" "e\nzwei\n";
    make_file("host/utf8.txt", text);
    std::filesystem::create_directory("in dir");
    std::filesystem::create_directory("downloads");
    // The field holds the directory as given; the path is made from it.
    const struct {
        // The cases go by precedence: --dir wins although DOWNLOAD_DIR is set, then DOWNLOAD_DIR
        // is used alone, and with neither the file lands in the current directory. The three paths
        // differ, so no round meets a file left by the one before.
        const char* dir_option;
        const char* download_dir;  // null: not set
        std::string path;
    } cases[] = {
        {"--dir 'in dir'", "downloads", "in dir/utf8.txt"},
        {"", "downloads", here_ + "/downloads/utf8.txt"},
        {"", nullptr, here_ + "/utf8.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The tool inherits the environment of the test process, so the last case has to remove
        // the value which the second one set.
        if (c.download_dir)
            setenv("DOWNLOAD_DIR", (here_ + "/" + c.download_dir).c_str(), 1);
        else
            unsetenv("DOWNLOAD_DIR");
        const CliResult r =
            run("receive --protocol kermit --text " + std::string(c.dir_option) + " " + kermit_line("-s utf8.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        // The size is that of the stored text with bare linefeeds, 13 bytes: 8 for the first line,
        // whose two non-ASCII letters take two bytes each, and 5 for the second.
        EXPECT_EQ(r.out, (Lines{"file " + c.path, "percent 100", "bytes " + std::to_string(text.size()),
                               "result complete"}));
        EXPECT_EQ(r.err, "box ZEM: File Transfer Complete\n");
        EXPECT_EQ(file_text(c.path), text);
    }
}

// Without a mode, Kermit moves the bytes as they are, even when the far end
// says nothing of the file's type; --text still chooses text.
TEST_F(TransferCliTest, KermitIsBinaryUnlessToldText)
{
    // The length is given because the data holds a NUL, where a plain C string would end. The
    // bytes mix a lone CR, a CR LF, a bare LF and a byte that is not valid UTF-8. Read as text,
    // both CRs go and 9 bytes become 7, as the last case expects.
    const std::string bytes = std::string("a\rb\r\nc\n\0\xff", 9);
    make_file("host/raw.bin", bytes);
    make_file("up.bin", bytes);
    // Ends in a comma because each case appends its own commands to it.
    const std::string quiet = "set attributes off,";
    const struct {
        std::string args;
        std::string path;
        std::string stored;
    } cases[] = {
        {"receive --protocol kermit " + kermit_line("-i -C '" + quiet + "send raw.bin,exit'"), "raw.bin", bytes},
        {"get --protocol kermit " + kermit_line("-i -C '" + quiet + "server'") + " raw.bin", "raw.bin", bytes},
        {"send --protocol kermit " + kermit_line("-i -C '" + quiet + "receive,exit'") + " up.bin", "host/up.bin",
         bytes},
        {"receive --protocol kermit --text " + kermit_line("-i -C '" + quiet + "send raw.bin,exit'"), "raw.bin",
         std::string("ab\nc\n\0\xff", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Three of the cases store raw.bin in the same place. A copy left from an earlier round
        // could be taken for the new one or stand in its way.
        std::filesystem::remove(c.path);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(file_text(c.path), c.stored);
    }
}

TEST_F(TransferCliTest, GetAsksTheServerAndFinishesItUnlessTold)
{
    make_file("host/one.dat", "first\n");
    make_file("host/two.dat", random_bytes(5000, 2));
    std::filesystem::create_directory("downloads");
    // The quotes around *.dat keep the local shell from expanding it, so the server does the
    // matching. The last case shows that a failed get sends no Finish even without --no-finish.
    const struct {
        std::string options;
        const char* spec;
        std::vector<std::string> got;
        const char* result;
        int status;
        bool finished;
    } cases[] = {
        {"--binary", "one.dat", {"one.dat"}, "complete", 0, true},
        {"--binary --no-finish", "'*.dat'", {"one.dat", "two.dat"}, "complete", 0, false},
        {"--binary", "missing.dat", {}, "failed", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        // The second case fetches one.dat again, so the copy from the first must be gone for it to
        // arrive under its own name.
        std::filesystem::remove_all("downloads");
        std::filesystem::create_directory("downloads");
        // A Finish logged in an earlier round would otherwise count for this one.
        std::filesystem::remove("host/packets.log");
        const CliResult r = run("get --protocol kermit " + c.options + " --dir '" + here_ + "/downloads' " +
                                logged_kermit_line("set transfer mode manual,set file type binary,server") + " " + c.spec);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only the "file" lines are compared, which leaves out the percentages and byte counts in
        // between.
        Lines files;
        for (const std::string& line : r.out)
            if (line.starts_with("file "))
                files.push_back(line);
        Lines expected_files;
        for (const std::string& name : c.got) {
            expected_files.push_back("file " + here_ + "/downloads/" + name);
            EXPECT_EQ(file_text("downloads/" + name), file_text("host/" + name)) << name;
        }
        EXPECT_EQ(files, expected_files);
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), std::string("result ") + c.result);
        EXPECT_EQ(r.err, c.status == 0 ? "box ZEM: File Transfer Complete\n" : "box ZEM: File Transfer Failed!\n");
        if (c.status != 0) {
            // Guards the index below, which reads the line before the last: a failure gives its
            // message right before the result.
            ASSERT_GE(r.out.size(), 2u);
            EXPECT_TRUE(r.out[r.out.size() - 2].starts_with("message ")) << r.out[0];
        }
        // The server saw a Finish (a G packet with F) only when one was asked.
        EXPECT_TRUE(file_comes_to_hold("host/packets.log", "s-"));
        EXPECT_EQ(file_text("host/packets.log").find(" GF") != std::string::npos, c.finished);
    }
}

TEST_F(TransferCliTest, SendWithFinishEndsTheServer)
{
    make_file("report.txt", "report\n");
    const CliResult r =
        run("send --protocol kermit --binary --finish " + logged_kermit_line("set transfer mode manual,set file type binary,server") + " report.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.back(), "result complete");
    EXPECT_EQ(file_text("host/report.txt"), "report\n");
    // The far end writes its log in its own time, so the search is repeated and not made just once
    // after the tool has ended.
    EXPECT_TRUE(file_comes_to_hold("host/packets.log", " GF"));
}

TEST_F(TransferCliTest, FinishSaysWhetherTheServerAcknowledged)
{
    // A missing acknowledgement is a failed transfer with exit status 1, apart from the 2 of bad
    // use and the 3 of a cancel.
    const struct {
        std::string line;
        Lines out;
        std::string err;
        int status;
    } cases[] = {
        {kermit_line("-x"), {"finish acknowledged", "result complete"}, "box ZEM: File Transfer Complete\n", 0},
        // Not a server: our own packet comes back.
        {"--com1 'exec:stty raw -echo; exec cat'", {"finish not acknowledged", "result failed"},
         "box ZEM: File Transfer Failed!\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CliResult r = run("finish --protocol kermit " + c.line);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(TransferCliTest, CancelAfterBytesOrSecondsPressesCancel)
{
    // 2 << 20 is 2097152 bytes, far above the limit of 100000, so the cancel comes in the middle
    // of the file.
    make_file("big.bin", random_bytes(2 << 20, 3));
    make_file("host/big.bin", random_bytes(2 << 20, 4));
    // C-Kermit sends its standard input under the name piped.bin. After 3000 bytes the sleep holds
    // the pipe open, so the end of the data does not come and the receive is still running when
    // its three seconds are over.
    const std::string stalled =
        "--com1 \"exec:cd '" + here_ + "/host' && (head -c 3000 big.bin; sleep 60) | kermit -Y -q -i -s - -a piped.bin\"";
    const struct {
        std::string args;
        const char* file;
    } cases[] = {
        {"send --protocol kermit --binary --cancel-after-bytes 100000 " + kermit_line("-i -r") + " big.bin",
         "big.bin"},
        // C-Kermit waits a second before it sends.
        {"receive --protocol kermit --binary --max-seconds 3 " + stalled, "piped.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 3) << r.err;
        const Lines lines = without_percent(r.out);
        // Fatal, because the checks below index all four lines.
        ASSERT_EQ(lines.size(), 4u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("file ") && lines[0].ends_with(c.file)) << lines[0];
        EXPECT_EQ(lines[1], "message Aborted by User");
        EXPECT_TRUE(lines[2].starts_with("bytes ")) << lines[2];
        // Only the send is stopped by a count. It may go past the limit before the cancel takes
        // hold, so the check is for at least that many bytes; the receive stops by time and its
        // count is left open.
        if (c.args.starts_with("send")) {
            EXPECT_GE(std::stoll(lines[2].substr(6)), 100000);
        }
        EXPECT_EQ(lines[3], "result aborted");
        EXPECT_EQ(r.err, "");  // a user's abort has no result box
    }
}

// That the peer is told is shown where the line stays open after the cancel
// (the Kermit tests against C-Kermit); here the line ends with the tool.
TEST_F(TransferCliTest, SignalsCancelThroughTheDialog)
{
    make_file("data.bin", "data");
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        // The wait below looks for the first packet in this file; the recording of the previous
        // signal would satisfy it before the new tool had sent anything.
        std::filesystem::remove("recorded.bin");
        Running cli("send --protocol kermit " + recorder_line() + " data.bin");
        // The Send-Init is out: the transfer runs.
        ASSERT_TRUE(file_comes_to_hold("recorded.bin", "S"));
        cli.signal(number);
        Lines out;
        EXPECT_EQ(cli.end(out), 3);
        // The far end never answers, so no file is begun and there is no "file" or "bytes" line.
        EXPECT_EQ(out, (Lines{"message Aborted by User", "result aborted"}));
    }
}

TEST_F(TransferCliTest, ASignalInTheMiddleOfAReceiveStopsIt)
{
    make_file("host/big.bin", random_bytes(1 << 20, 5));
    Running cli("receive --protocol kermit --binary --com1 \"exec:cd '" + here_ +
                "/host' && (cat big.bin; sleep 60) | kermit -Y -q -i -s - -a piped.bin\"");
    // Reading this line is also what times the signal: the tool prints it once the file has begun,
    // so the signal lands inside the receive. The line is consumed here and does not show up in
    // the rest.
    EXPECT_EQ(cli.line(), "file " + here_ + "/piped.bin");
    cli.signal(SIGINT);
    Lines out;
    EXPECT_EQ(cli.end(out), 3);
    ASSERT_FALSE(out.empty());
    // Only the last line is fixed, as the number of percentages before it depends on when the
    // signal arrives.
    EXPECT_EQ(out.back(), "result aborted");
    // Running sends standard error to this file. A cancel puts up no result box, so it stays
    // empty.
    EXPECT_EQ(file_text("stderr.txt"), "");
}

// The K-th packet going in to the host (in) or out of it (out) is lost on
// the way: the transfer runs on through the noisy line and completes.
void TransferCliTest::expect_complete_when_lost(const std::string& tool, const std::string& drop,
                                                const std::string& kermit, const std::string& operand,
                                                const std::string& sent, const std::string& arrived)
{
    // There are three levels of quoting. The local shell takes off the outer double quotes and
    // turns each \" into a plain one; the shell on the line takes off the single quotes and hands
    // the noisy line one command, cd "<directory>/host" && kermit and its options. Those options
    // must therefore hold no single quotes.
    const std::string line = "--com1 \"exec:'" NOISY_LINE_PATH "' --seed 1 --rate 0 --drop " + drop +
                             " -- 'cd \\\"" + here_ + "/host\\\" && kermit -Y -q -i " + kermit + "'\"";
    const CliResult r = run(tool + " --protocol kermit --binary " + line + " " + operand);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), "result complete");
    // Completing is not enough: a packet sent again must neither be stored twice nor leave a gap.
    EXPECT_EQ(file_text(arrived), file_text(sent));
}

TEST_F(TransferCliTest, ALostSendInitAcknowledgementIsSentAgain)
{
    make_file("up.bin", random_bytes(8000, 6));
    // The host's first packet is its acknowledgement of our Send-Init.
    expect_complete_when_lost("send", "out:1", "-r", "up.bin", "up.bin", "host/up.bin");
}

TEST_F(TransferCliTest, ALostAcknowledgementOfTheEndOfTheBatchIsNoFailure)
{
    // The size matters: 100 bytes fit in one data packet, which makes the fifth answer the one to
    // the end of the batch. A file of several data packets would move that answer further back,
    // and out:5 would lose a different one.
    make_file("small.bin", random_bytes(100, 8));
    // The host answers the Send-Init, the file header, the one data packet,
    // the end of the file and then the end of the batch, and leaves.
    expect_complete_when_lost("send", "out:5", "-r", "small.bin", "small.bin", "host/small.bin");
}

TEST_F(TransferCliTest, ALostGetRequestIsSentAgain)
{
    // The file exists only on the host's side, and the empty directory made next is where it must
    // turn up, so a match shows that the repeated request was served.
    make_file("host/down.bin", random_bytes(8000, 7));
    std::filesystem::create_directory("downloads");
    // Our first packet is the request.
    expect_complete_when_lost("get --dir downloads", "in:1", "-x", "down.bin", "host/down.bin", "downloads/down.bin");
}

TEST_F(TransferCliTest, BadUseIsRefusedWithExitTwo)
{
    // The operand exists and is readable, so the cases that name it are refused for their options
    // and not for the file.
    make_file("here.bin", "x");
    std::filesystem::create_directory("a dir");
    // None of these commands names a line with --com1. The messages are compared whole, including
    // the list of protocols, which differs between the subcommands.
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"send here.bin", "zem-cli send: --protocol is wanted\n"},
        {"send --protocol ymodem-g here.bin",
         "zem-cli send: --protocol wants kermit, zmodem, ymodem, xmodem, xmodem-1k or text here, not 'ymodem-g'\n"},
        {"send --protocol xmodem-crc here.bin",
         "zem-cli send: --protocol wants kermit, zmodem, ymodem, xmodem, xmodem-1k or text here, not 'xmodem-crc'\n"},
        {"receive --protocol xmodem-1k",
         "zem-cli receive: --protocol wants kermit, zmodem, ymodem, ymodem-g, xmodem or xmodem-crc here, not "
         "'xmodem-1k'\n"},
        {"get --protocol zmodem x", "zem-cli get: --protocol wants kermit here, not 'zmodem'\n"},
        {"send --protocol xmodem here.bin here.bin", "zem-cli send: XMODEM sends one FILE\n"},
        {"send --protocol xmodem --text here.bin",
         "zem-cli send: --text and --binary are for Kermit and a ZMODEM receive\n"},
        {"send --protocol zmodem --binary here.bin",
         "zem-cli send: --text and --binary are for Kermit and a ZMODEM receive\n"},
        {"send --protocol zmodem --finish here.bin", "zem-cli send: --finish is for Kermit\n"},
        {"receive --protocol zmodem --name x",
         "zem-cli receive: --name is for XMODEM: other protocols name their files\n"},
        {"receive --protocol kermit --overwrite",
         "zem-cli receive: --overwrite is for XMODEM and ZMODEM: Kermit and YMODEM never overwrite\n"},
        {"receive --protocol ymodem-g --overwrite",
         "zem-cli receive: --overwrite is for XMODEM and ZMODEM: Kermit and YMODEM never overwrite\n"},
        {"receive --protocol ymodem --binary",
         "zem-cli receive: --text and --binary are for Kermit and a ZMODEM receive\n"},
        {"send --protocol kermit", "zem-cli send: send wants at least one FILE\n"},
        {"send --protocol kermit missing.bin", "zem-cli send: cannot read 'missing.bin': No such file or directory\n"},
        {"send --protocol kermit 'a dir'", "zem-cli send: cannot send 'a dir': not a regular file\n"},
        {"send --protocol kermit --no-finish here.bin", "zem-cli send: unknown option '--no-finish'\n"},
        {"send --protocol kermit --dir x here.bin", "zem-cli send: unknown option '--dir'\n"},
        {"receive --protocol kermit extra", "zem-cli receive: unexpected argument 'extra'\n"},
        {"receive --protocol kermit --key a", "zem-cli receive: unknown option '--key'\n"},
        {"receive --protocol kermit --dir", "zem-cli receive: --dir wants a value\n"},
        {"receive --protocol kermit --max-seconds 0", "zem-cli receive: --max-seconds wants a number of seconds, not '0'\n"},
        {"get --protocol kermit", "zem-cli get: get wants one SPEC\n"},
        {"get --protocol kermit --cancel-after-bytes -5 x",
         "zem-cli get: --cancel-after-bytes wants a count of bytes, not '-5'\n"},
        {"finish --protocol kermit --text", "zem-cli finish: unknown option '--text'\n"},
        {"finish --protocol kermit --set nokey", "zem-cli finish: --set wants KEY=VALUE, not 'nokey'\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        // A refusal speaks on standard error only; not even a "result" line is printed.
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // Asking for help is no misuse: the usage text goes to standard output and the status is 0.
    for (const char* tool : {"send", "receive", "get", "finish"}) {
        const CliResult r = run(std::string(tool) + " --help");
        EXPECT_EQ(r.status, 0) << tool;
        ASSERT_FALSE(r.out.empty());
        EXPECT_TRUE(r.out[0].starts_with(std::string("usage: zem-cli ") + tool)) << r.out[0];
    }
}

}  // namespace
}  // namespace zem::test
