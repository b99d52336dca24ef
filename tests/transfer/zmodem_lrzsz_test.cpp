// ZMODEM against Debian's lrzsz on a pseudo-terminal line: files each way,
// every byte value, escaping, windows, text, names, overwriting, resuming,
// noise, and cancels from either end.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "config/settings.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "transfer/peer_line.h"
#include "transfer/zmodem_peer.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"
#include "transfer/zmodem.h"

namespace zem::test {
namespace {

// Puts ZEM on one end of a line and a real lrzsz command on the other, then compares the files
// that each side ends up with. A test writes files under pc/, host/ or the temporary directory
// itself, passes a command line to receive_from or send_to, and checks the transfer's result and
// then the status from peer_.finish(). The dialog, the boxes shown and the skipped or not_sent
// lists are read after the transfer has returned. Observers and flags set on shared globals such
// as headless_ws, settings and transfer stay in force until changed, so a test with several
// transfers resets them in between.
constexpr time_t kFileTime = 1000000000;  // 2001-09-09

// The date is set after the data is written, because writing would move the modification time to
// now.
void make_dated_file(const std::string& path, const std::string& data)
{
    make_file(path, data);
    const utimbuf times{kFileTime, kFileTime};
    utime(path.c_str(), &times);
}

time_t modification_time(const std::string& path)
{
    // Zeroed first, so a file that is missing does not show a leftover value that might pass for
    // kFileTime.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtime;
}

using ZmodemLrzszTest = ZmodemPeerTest;

TEST_F(ZmodemLrzszTest, ReceivesFilesWithTheirDates)
{
    const struct {
        const char* options;
        std::uint16_t baud;
    } senders[] = {
        {"", 2400},
        {"-e", 2400},          // every control character escaped
        {"-w 1024", 9600},     // a window of acknowledged subpackets
        {"-o", 9600},          // CRC-16 only
        {"-8", 19200},         // subpackets longer than ours
    };
    const std::string data = test_data(300000, 1);
    make_dated_file(host("data.bin"), data);
    for (const auto& s : senders) {
        SCOPED_TRACE(s.options);
        settings.baud = s.baud;
        // With the file of the pass before still there, the receiver would ask about overwriting
        // instead of making a new file.
        std::filesystem::remove(pc("data.bin"));
        // The helper gives -99 when the line could not be started, so 1 also shows that the
        // session really ran.
        EXPECT_EQ(receive_from(std::string("sz -q ") + s.options + " data.bin"), 1);
        EXPECT_EQ(peer_.finish(), 0) << peer_.log();
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes of binary
        // data.
        EXPECT_TRUE(file_text(pc("data.bin")) == data);
        EXPECT_EQ(modification_time(pc("data.bin")), kFileTime);
        EXPECT_EQ(field(dialog_, kFieldFileName), pc("data.bin"));
        EXPECT_EQ(field(dialog_, kFieldBytes), "300000");
    }
}

TEST_F(ZmodemLrzszTest, ReceivesABatchWithAnEmptyFile)
{
    const std::string names[] = {"one.bin", "empty", "three.bin", "four.bin"};
    std::vector<std::string> data;
    for (int i = 0; i < 4; ++i) {
        // The sizes are 7, 0, 40007 and 60007 bytes: the empty file sits between others, so the
        // batch has to go on after it.
        data.push_back(i == 1 ? std::string() : test_data(std::size_t(20000 * i + 7), unsigned(i)));
        make_file(host(names[i]), data.back());
    }
    EXPECT_EQ(receive_from("sz -q one.bin empty three.bin four.bin"), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    for (int i = 0; i < 4; ++i) {
        // An empty file has no contents to compare; that it was created at all is what counts for
        // it.
        ASSERT_TRUE(std::filesystem::exists(pc(names[i]))) << names[i];
        EXPECT_TRUE(file_text(pc(names[i])) == data[std::size_t(i)]) << names[i];
    }
    EXPECT_TRUE(zm_receiver.skipped.empty());
}

TEST_F(ZmodemLrzszTest, ReceivedNamesLoseTheirDirectoriesAndCase)
{
    std::filesystem::create_directories(host("sub/dir"));
    make_file(host("sub/dir/Name.TXT"), "hello\n");
    // With -f sz sends the path as given. Without it sz would drop the directories itself and the
    // receiver's own stripping would go untested.
    EXPECT_EQ(receive_from("sz -q -f sub/dir/Name.TXT"), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_EQ(file_text(pc("name.txt")), "hello\n");
}

TEST_F(ZmodemLrzszTest, TextFilesGetLineFeedEndsAndBinaryFilesStayAsSent)
{
    // The empty line and the missing final line feed show that line ends are neither merged nor
    // added.
    const std::string text = "first line\nsecond\n\nlast, no end";
    make_file(host("notes.txt"), text);
    EXPECT_EQ(receive_from("sz -q -a notes.txt"), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_EQ(file_text(pc("notes.txt")), text);

    // Text asked for here, binary from the sender: the sender wins.
    const std::string crlf = "a\r\nb\r\n";
    // The CR LF pairs make a conversion visible: as text the file would arrive two bytes shorter.
    make_file(host("crlf.bin"), crlf);
    // The 1 is the text argument of zmodem_receive.
    EXPECT_EQ(receive_from("sz -q -b crlf.bin", 1), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_EQ(file_text(pc("crlf.bin")), crlf);
}

// The sender's overwrite (-y), resume (-r) or append (-+) option changes
// nothing: the user is asked, No leaves the file exactly as it was, and Yes
// replaces it (appends for -+) with what came whole; a file that was there
// is never resumed.
TEST_F(ZmodemLrzszTest, ExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    // The lengths tell the outcomes apart: 3000 bytes is the old file kept, 5000 the new one, 8000
    // the two joined.
    const std::string data = test_data(5000, 3);
    const std::string old = test_data(3000, 8);
    make_file(host("data.bin"), data);
    for (const char* option : {"", "-y", "-r", "-+"}) {
        for (int answer : {MBID_NO, MBID_YES}) {
            SCOPED_TRACE(testing::Message() << option << " " << answer);
            // Made afresh in each pass, since a Yes changes it; its old date lets the No branch
            // prove that the file was not even rewritten.
            make_dated_file(pc("data.bin"), old);
            headless_ws.box_responder = [answer](const ShownBox&) { return answer; };
            headless_ws.boxes.clear();
            EXPECT_EQ(receive_from(std::string("sz -q ") + option + " data.bin"), 1);
            EXPECT_EQ(peer_.finish(), 0) << peer_.log();
            // An ASSERT, because the next checks index boxes[0], which must exist.
            ASSERT_EQ(headless_ws.boxes.size(), 1u);
            EXPECT_EQ(headless_ws.boxes[0].text, "OK to Overwrite Existing File?");
            EXPECT_EQ(headless_ws.boxes[0].title, "Zmodem");
            EXPECT_EQ(headless_ws.boxes[0].style, MB_YESNO | MB_ICONQUESTION);
            if (answer == MBID_YES) {
                // Only -+ with a Yes joins the two, 3000 old bytes followed by 5000 new ones; the
                // other three options give the sender's data alone.
                EXPECT_TRUE(file_text(pc("data.bin")) == (std::string(option) == "-+" ? old + data : data));
                EXPECT_TRUE(zm_receiver.skipped.empty());
            } else {
                EXPECT_TRUE(file_text(pc("data.bin")) == old);
                EXPECT_EQ(modification_time(pc("data.bin")), kFileTime);
                EXPECT_EQ(zm_receiver.skipped, std::vector<std::string>{pc("data.bin")});
            }
            // The empty braces make the end iterator, so this counts the entries of pc/. One entry
            // means that no temporary or partial file stayed beside data.bin.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pc_), {}), 1);
        }
    }
}

// sz -p asks that no file be replaced: not even the user's Yes replaces it.
TEST_F(ZmodemLrzszTest, ProtectedFileIsNeverReplaced)
{
    make_file(host("data.bin"), test_data(5000, 3));
    const std::string old = test_data(3000, 8);
    make_dated_file(pc("data.bin"), old);
    // The responder would say Yes, so a file that is kept cannot be the result of a No.
    headless_ws.box_responder = [](const ShownBox&) { return MBID_YES; };
    headless_ws.boxes.clear();
    EXPECT_EQ(receive_from("sz -q -p data.bin"), 1);
    peer_.finish();
    EXPECT_TRUE(headless_ws.boxes.empty());
    EXPECT_TRUE(file_text(pc("data.bin")) == old);
    EXPECT_EQ(zm_receiver.skipped, std::vector<std::string>{pc("data.bin")});
}

// Subpackets of 8 KB are taken as they come, none refused; the percentage
// follows the length the sender announced.
TEST_F(ZmodemLrzszTest, LongSubpacketsAreTakenAndThePercentageShown)
{
    const std::string data = test_data(3000000, 9);
    make_file(host("data.bin"), data);
    std::vector<std::string> messages, percents;
    // The lambda holds references to the local vectors, so it has to be taken out before the test
    // returns.
    headless_ws.text_observer = [&](const HeadlessDialog&, int id, const std::string& text) {
        if (id == kFieldMessage && !text.empty())
            messages.push_back(text);
        if (id == kFieldPercent && !text.empty())
            percents.push_back(text);
    };
    EXPECT_EQ(receive_from("sz -q -8 data.bin"), 1);
    headless_ws.text_observer = nullptr;
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_TRUE(file_text(pc("data.bin")) == data);
    // Empty texts are filtered out above, so any message shown during the transfer, such as one
    // about an error, would be listed here.
    EXPECT_EQ(messages, std::vector<std::string>{});
    // back() on an empty vector is undefined, hence the ASSERT.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), "100");
}

// Only a part kept from a transfer of this run (keep_partial) is resumed: a
// byte changed in it stays changed, so the rest came from where it broke
// off. A ".part" file that was there is neither resumed nor touched.
TEST_F(ZmodemLrzszTest, ResumedTransfersGoOnOnlyFromAPartKeptInThisRun)
{
    const std::string data = test_data(200000, 4);
    make_file(host("data.bin"), data);
    // The name under which the receiver keeps a part: a dot, the file's name and ".part".
    const std::string part = pc(".data.bin.part");
    make_file(part, "not from this run");
    EXPECT_EQ(receive_from("sz -q -r data.bin"), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_TRUE(file_text(pc("data.bin")) == data);
    EXPECT_EQ(file_text(part), "not from this run");
    // Both names are freed, so the next receive starts from nothing and a part found later can
    // only be its own.
    std::filesystem::remove(pc("data.bin"));
    std::filesystem::remove(part);

    settings.keep_partial = true;
    // Aborts from inside the running transfer, as soon as the byte count shown reaches 70000 of
    // the 200000.
    headless_ws.text_observer = [](const HeadlessDialog&, int id, const std::string& text) {
        if (id == kFieldBytes && std::stoll(text) >= 70000)
            transfer.transfer_abort = true;
    };
    // An abort gives -1, which sets it apart from a finished session's 1.
    EXPECT_EQ(receive_from("sz -q data.bin"), -1);
    peer_.finish();
    headless_ws.text_observer = nullptr;
    // The flag is not cleared by a new transfer; left set, it would abort the resumed one too.
    transfer.transfer_abort = false;
    std::string partial = file_text(part);
    // The bounds show that the break came in the middle, and they make partial[10] below a valid
    // index.
    ASSERT_GE(partial.size(), 70000u);
    ASSERT_LT(partial.size(), data.size());
    ASSERT_TRUE(partial == data.substr(0, partial.size()));
    EXPECT_FALSE(std::filesystem::exists(pc("data.bin")));
    // Flipping all eight bits always gives a different byte, so the mark cannot match the sender's
    // data by chance.
    partial[10] = char(partial[10] ^ 0xFF);
    {
        // "r+b" writes over the existing file without truncating or replacing it, so it remains
        // the very file the receiver kept.
        std::FILE* f = std::fopen(part.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fwrite(partial.data(), 1, partial.size(), f);
        std::fclose(f);
    }
    headless_ws.boxes.clear();
    EXPECT_EQ(receive_from("sz -q -r data.bin"), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    // Sent again from the start, byte 10 would be the sender's; the changed byte survives only if
    // the transfer went on from the part's end.
    EXPECT_TRUE(file_text(pc("data.bin")) == partial + data.substr(partial.size()));
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_TRUE(headless_ws.boxes.empty());
}

// The host's receiver resumes what it has of a file ZEM sends.
TEST_F(ZmodemLrzszTest, SenderResumesWhereTheReceiversFileEnds)
{
    const std::string data = test_data(200000, 4);
    std::string partial = data.substr(0, 70000);
    // The same mark as in the receiving test: byte 10 differs from the source, so a file sent
    // again from position 0 would show.
    partial[10] = char(partial[10] ^ 0xFF);
    make_file(path("data.bin"), data);
    make_file(host("data.bin"), partial);
    EXPECT_EQ(send_to("rz -q -r", {path("data.bin")}), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_TRUE(file_text(host("data.bin")) == partial + data.substr(70000));
}

TEST_F(ZmodemLrzszTest, SendsFilesAndABatchWithAnEmptyFile)
{
    const struct {
        const char* receiver;
        std::uint16_t baud;
    } receivers[] = {
        {"rz -q", 2400},
        {"rz -q -e", 9600},  // every control character escaped
        {"rz -q -w 2048", 300},
    };
    const std::string names[] = {"One.bin", "empty", "three.bin", "four.bin"};
    std::vector<std::string> data, paths;
    for (int i = 0; i < 4; ++i) {
        // The sizes are 11, 0, 80011 and 120011 bytes.
        data.push_back(i == 1 ? std::string() : test_data(std::size_t(40000 * i + 11), unsigned(i + 10)));
        paths.push_back(path(names[i]));
        make_dated_file(paths.back(), data.back());
    }
    for (const auto& r : receivers) {
        SCOPED_TRACE(r.receiver);
        settings.baud = r.baud;
        // The host's directory is emptied for each receiver, so that rz does not meet the files of
        // the pass before.
        std::filesystem::remove_all(host_);
        std::filesystem::create_directory(host_);
        EXPECT_EQ(send_to(r.receiver, paths), 1);
        EXPECT_EQ(peer_.finish(), 0) << peer_.log();
        // The names as they arrive: One.bin is offered in lower case.
        const std::string offered[] = {"one.bin", "empty", "three.bin", "four.bin"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(file_text(host(offered[i])) == data[std::size_t(i)]) << offered[i];
            EXPECT_EQ(modification_time(host(offered[i])), kFileTime) << offered[i];
        }
        EXPECT_TRUE(zm_sender.not_sent.empty());
        // The dialog shows the local path of the last file, not the name offered to the host.
        EXPECT_EQ(field(dialog_, kFieldFileName), paths[3]);
    }
}

TEST_F(ZmodemLrzszTest, FilesThatCannotBeSentAreSkippedAndNamed)
{
    make_file(path("here.bin"), "here");
    std::filesystem::create_directory(path("folder"));
    // The two that cannot be sent come first, so here.bin arrives only if the batch goes on past
    // them. The result is still 1; not_sent is where the failures show.
    EXPECT_EQ(send_to("rz -q", {path("missing.bin"), path("folder"), path("here.bin")}), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_EQ(file_text(host("here.bin")), "here");
    EXPECT_EQ(zm_sender.not_sent, (std::vector<std::string>{path("missing.bin"), path("folder")}));
}

TEST_F(ZmodemLrzszTest, FileTheReceiverSkipsIsNamed)
{
    make_file(path("keep.bin"), "new");
    make_file(host("keep.bin"), "old");
    make_file(path("next.bin"), "next");
    // With -p rz refuses a file it already has. The refusal must not end the batch, so next.bin
    // follows.
    EXPECT_EQ(send_to("rz -q -p", {path("keep.bin"), path("next.bin")}), 1);
    EXPECT_EQ(peer_.finish(), 0) << peer_.log();
    EXPECT_EQ(file_text(host("keep.bin")), "old");
    EXPECT_EQ(file_text(host("next.bin")), "next");
    EXPECT_EQ(zm_sender.not_sent, std::vector<std::string>{path("keep.bin")});
}

}  // namespace
}  // namespace zem::test
