// The ZMODEM receiver against a scripted sender on the "mem:" line: what it
// offers, the file options, names, the closing exchange, and the failures.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "support/temp_dir.h"
#include "transfer/transfer_dialog.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_script.h"

namespace zem::test {
namespace {

// Feeds the receiver frames prepared in advance and checks the files, dialog and answers it leaves
// behind. zfile and file_data build a file's frames, and receive queues a whole session on the
// memory line before the receiver starts. The scripted sender reacts only to the receiver's ZFIN,
// so the frames must stand in the order in which the receiver can take them. kClosing serves at
// both ends: as the sender's last frame and as the trigger that brings "OO". What the receiver
// sent stays in mem_line.from_terminal for the test to search.
const std::string kClosing = hex_header(ZFIN);

// conv and manage go into the ZF0 and ZF1 bytes of the header, which a ZFILE has in place of a
// position. ZCRCW ends the frame after this one subpacket.
std::string zfile(const std::string& subpacket, std::uint8_t conv = 0, std::uint8_t manage = 0)
{
    return binary_frame(ZFILE, 0, subpacket, ZCRCW, false, conv, manage);
}

// A whole file after its ZFILE: data from position 0 and its ZEOF.
std::string file_data(const std::string& data)
{
    // ZEOF carries the file's length, which must match what the receiver has: "abcdef" gives ZEOF
    // 6. ZCRCE ends the data frame, so the next header can follow directly.
    return binary_frame(ZDATA, 0, data, ZCRCE) + binary_header(ZEOF, std::uint32_t(data.size()));
}

class ZmodemReceiveTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // On the simulated clock the receiver's timeouts need not be waited out in real time.
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        ASSERT_EQ(com_open(kNoWindow), 1);
    }
    // Runs a session with the sender's frames queued, "OO" answering ZFIN.
    int receive(const std::string& frames, int text = 0, ExistingFiles existing = ExistingFiles::ask)
    {
        // Lives until the session is over; its destructor takes the after_write hook out again.
        ZmodemScript script({{kClosing, "OO"}});
        script.arrive(frames);
        // Stays -99 if the dialog never runs the receive. The tests expect 1 for a finished
        // session, 0 for a failed one and -1 for an abort.
        int result = -99;
        // A named string, so that the pointer passed to zmodem_receive stays valid for the whole
        // session.
        const std::string target = path("");
        dialog_ = run_in_dialog([&](Hwnd d) { result = zmodem_receive(d, target.c_str(), text, existing); });
        return result;
    }
    std::set<std::string> names() const
    {
        // A sorted set, because a directory is listed in no particular order. It holds every
        // entry, so stray partial files show as well.
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path("")))
            out.insert(e.path().filename().string());
        return out;
    }
    HeadlessDialog dialog_;
};

TEST_F(ZmodemReceiveTest, OffersItsCapabilitiesAndEscapingWhenAsked)
{
    // No frames at all: the receiver makes its offer, hears nothing and gives up.
    EXPECT_EQ(receive(""), 0);
    // The 21 bytes are one whole hex header: 3 of lead-in, 15 from "B" to the CRC, and CR, LF and
    // XON. The literal is split since "B" would otherwise be read as part of the \x18 escape.
    EXPECT_EQ(mem_line.from_terminal.substr(0, 21), std::string("**\x18" "B0100000027fed4\r\n\x11"));
    EXPECT_EQ(field(dialog_, kFieldMessage), "Got TIMEOUT");

    // Otherwise the search below would also cover the first session's output.
    mem_line.from_terminal.clear();
    // Its subpacket comes escaped as it asks.
    const std::string zsinit = built([](ZmSession& zs) {
        // The flag bytes run backwards: ZF0 is the last of the four.
        const std::uint8_t flags[4] = {0, 0, 0, TESCCTL};
        zsbhdr(zs, ZSINIT, flags);
        zs.escape_all = true;
        zsdata(zs, reinterpret_cast<const std::uint8_t*>("AB"), 2, ZCRCW);
    });
    EXPECT_EQ(receive(zsinit), 0);
    const std::string sent = mem_line.from_terminal;
    EXPECT_NE(sent.find(hex_header(ZACK, 1)), std::string::npos);
    // The new offer is 0x67 where the first was 0x27; the added bit, 0x40, is the protocol's
    // ESCCTL, by which the receiver now asks for escaping too.
    EXPECT_NE(sent.find(hex_flags(ZRINIT, 0x67)), std::string::npos);
    // The cancel sequence of a failed session.
    EXPECT_NE(sent.find(std::string(10, '\x18')), std::string::npos);
}

TEST_F(ZmodemReceiveTest, FileWithDateTextAndNamesAsTheSenderGives)
{
    const struct {
        // Strings with a NUL are given with their length or put together, as a plain literal would
        // stop at it.
        std::string subpacket;
        // ZCBIN and ZCNL each override the user's text choice; only with 0 does that choice
        // decide, as the last two rows show.
        std::uint8_t conv;
        int text;
        std::string data;
        std::string name;
        // Text turns CR LF into LF and drops the 0x1A bytes at the end, but keeps one in the
        // middle: "B\x1a" "C\x1a\x1a" is written as "B\x1a" "C".
        std::string written;
    } cases[] = {
        {std::string("projects/Reports/Quarterly.Report.TXT") + '\0' + "5 1000000000 100644", ZCBIN, 1, "ab\r\nc",
         "quarterly.report.txt", "ab\r\nc"},
        {std::string("..\\x.bat\0", 9), ZCNL, 0, "A\r\nB\x1a" "C\x1a\x1a", "x.bat", "A\nB\x1a" "C"},
        {std::string("c:\\tmp\\Y.BAT\0", 13), 0, 1, "1\r\n2\r\n", "y.bat", "1\n2\n"},
        {std::string("readme\0", 7), 0, 0, "1\r\n2\r\n", "readme", "1\r\n2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(receive(zfile(c.subpacket, c.conv) + file_data(c.data) + kClosing, c.text), 1);
        EXPECT_EQ(file_text(path(c.name)), c.written);
        EXPECT_EQ(field(dialog_, kFieldFileName), path(c.name));
    }
    struct stat st {};
    stat(path("quarterly.report.txt").c_str(), &st);
    // The digits 1000000000 are octal, 8 to the 9th power or 134217728 seconds, not a decimal
    // billion.
    EXPECT_EQ(st.st_mtime, 01000000000);  // as octal in the file information
}

// A name that leaves nothing usable takes a fresh one and the session goes on.
TEST_F(ZmodemReceiveTest, NameThatLeavesNothingUsableTakesAFreshName)
{
    // Without their directories the names are "..", "." and nothing; each file gets the next free
    // number.
    EXPECT_EQ(receive(zfile(std::string("..\0", 3)) + file_data("one") + zfile(std::string("a/.\0", 4)) +
                      file_data("two") + zfile(std::string("\0", 1)) + file_data("three") + kClosing),
              1);
    EXPECT_EQ(names(), (std::set<std::string>{"received.1", "received.2", "received.3"}));
    EXPECT_EQ(file_text(path("received.1")), "one");
    EXPECT_EQ(file_text(path("received.2")), "two");
    EXPECT_EQ(file_text(path("received.3")), "three");
}

// A ZFILE subpacket is read no further than it came: a shorter name after
// a longer one, without its NUL, takes nothing of the one before.
TEST_F(ZmodemReceiveTest, FileHeaderIsBoundedByItsLength)
{
    // 14 characters, the NUL and "3" make 16. The literal is split because "\03" would be read as
    // a single octal escape.
    const std::string first = std::string("longername.txt\0" "3", 16);
    // If the 5 bytes of "short" were read on into what the first header left in the same buffer,
    // the name would become "shortrname.txt".
    EXPECT_EQ(receive(zfile(first) + file_data("one") + zfile("short") + file_data("two") + kClosing), 1);
    EXPECT_EQ(file_text(path("short")), "two");
    EXPECT_EQ(file_text(path("longername.txt")), "one");
}

// Whatever the sender's management option, only the user's yes replaces or
// appends to a file; a receive the host started asks nothing and keeps it.
TEST_F(ZmodemReceiveTest, OnlyTheUsersYesReplacesOrAppends)
{
    const struct {
        std::uint8_t manage;
        ExistingFiles existing;
        int answer;  // 0: not asked
        // What log.txt holds afterwards; "old new" comes only from ZMAPND together with a Yes.
        std::string log_txt;
        std::set<std::string> names;
    } cases[] = {
        {ZMAPND, ExistingFiles::ask, MBID_YES, "old new", {"log.txt"}},
        {ZMAPND, ExistingFiles::ask, MBID_NO, "old ", {"log.txt"}},
        {ZMCLOB, ExistingFiles::ask, MBID_YES, "new", {"log.txt"}},
        {ZMCLOB, ExistingFiles::ask, MBID_NO, "old ", {"log.txt"}},
        {0, ExistingFiles::ask, MBID_YES, "new", {"log.txt"}},
        {ZMCLOB, ExistingFiles::keep, 0, "old ", {"log.txt", "lo0.txt"}},
        {ZMAPND, ExistingFiles::keep, 0, "old ", {"log.txt", "lo0.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.manage) << " " << int(c.existing) << " " << c.answer);
        // A leftover lo0.txt would be an existing file for the next row that keeps files, which
        // would then need yet another name.
        std::filesystem::remove(path("lo0.txt"));
        make_file(path("log.txt"), "old ");
        int asked = 0;
        headless_ws.box_responder = [&](const ShownBox& box) {
            ++asked;
            EXPECT_EQ(box.text, "OK to Overwrite Existing File?");
            EXPECT_EQ(box.title, "Zmodem");
            EXPECT_EQ(box.style, MB_YESNO | MB_ICONQUESTION);
            // In the rows that expect no question this is 0, and the count below reports the box.
            return c.answer;
        };
        EXPECT_EQ(receive(zfile(std::string("log.txt\0", 8), ZCBIN, c.manage) + file_data("new") + kClosing, 0,
                          c.existing),
                  1);
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(file_text(path("log.txt")), c.log_txt);
        // The whole directory is compared, so a temporary file left by a refusal would fail the
        // row.
        EXPECT_EQ(names(), c.names);
        if (c.names.count("lo0.txt")) {
            EXPECT_EQ(file_text(path("lo0.txt")), "new");
            EXPECT_EQ(field(dialog_, kFieldFileName), path("lo0.txt"));
        }
        // Only a No counts as skipped; a file saved under another name was received.
        EXPECT_EQ(zm_receiver.skipped.size(), c.answer == MBID_NO ? 1u : 0u);
    }
}

TEST_F(ZmodemReceiveTest, NeverWritesThroughALinkOrIntoAnythingButAFile)
{
    make_file(path("target"), "keep");
    std::filesystem::create_symlink(path("target"), path("link"));
    std::filesystem::create_directory(path("dir"));
    // Yes to everything, so only the receiver's own rule can keep the link and the directory as
    // they are.
    headless_ws.box_responder = [](const ShownBox&) { return MBID_YES; };
    // The sender does not react to being refused, so the data of both files still comes and the
    // receiver has to pass over it to reach the next header.
    const std::string frames =
        zfile(std::string("link\0", 5), ZCBIN, ZMCLOB) + file_data("x") + zfile("dir") + file_data("y") + kClosing;
    EXPECT_EQ(receive(frames), 1);
    EXPECT_EQ(file_text(path("target")), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(path("dir")));
    EXPECT_EQ(zm_receiver.skipped, (std::vector<std::string>{path("link"), path("dir")}));
    // Started by the host: the names are left as they are and others taken.
    EXPECT_EQ(receive(frames, 0, ExistingFiles::keep), 1);
    EXPECT_EQ(file_text(path("target")), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    // The fresh name puts a 0 in place of the last character: "link" becomes "lin0" and "dir"
    // becomes "di0".
    EXPECT_EQ(file_text(path("lin0")), "x");
    EXPECT_EQ(file_text(path("di0")), "y");
    EXPECT_TRUE(zm_receiver.skipped.empty());
}

TEST_F(ZmodemReceiveTest, EndOfFileAtAnotherPositionIsIgnored)
{
    // Four bytes came, so ZEOF 3 does not fit and must not close the file; ZEOF 4 does.
    const std::string frames = zfile(std::string("f\0", 2)) + binary_frame(ZDATA, 0, "abcd", ZCRCE) +
                               binary_header(ZEOF, 3) + binary_header(ZEOF, 4) + kClosing;
    EXPECT_EQ(receive(frames), 1);
    EXPECT_EQ(file_text(path("f")), "abcd");
}

TEST_F(ZmodemReceiveTest, FreeSpaceAndRemoteCommandsAreAnsweredAndNothingRuns)
{
    // Run by a shell, the command would leave a file behind, which gives the test something to
    // look for.
    const std::string command = "touch " + path("ran");
    const std::string frames = hex_header(ZFREECNT) +
                               binary_frame(ZCOMMAND, 0, command + std::string(1, '\0'), ZCRCW) + kClosing;
    EXPECT_EQ(receive(frames), 1);
    EXPECT_NE(mem_line.from_terminal.find(hex_header(ZACK, 0xFFFFFFFFu)), std::string::npos);
    // The command still gets a completion, so the session goes on to its normal close and returns
    // 1.
    EXPECT_NE(mem_line.from_terminal.find(hex_header(ZCOMPL, 127)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("ran")));
}

TEST_F(ZmodemReceiveTest, SenderCancelInTheDataEndsTheSession)
{
    // The data breaks off without a subpacket end; the five CAN characters that follow are
    // ZMODEM's cancel.
    const std::string frames = zfile(std::string("f\0", 2)) + binary_header(ZDATA, 0) + "abc" + std::string(5, '\x18');
    EXPECT_EQ(receive(frames), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Sender Canceled");
    // The three bytes that came leave neither a file nor a part behind.
    EXPECT_TRUE(names().empty());
}

TEST_F(ZmodemReceiveTest, DiskThatRefusesTheDataFailsTheTransfer)
{
    // The file may grow to 2 bytes; writing more fails as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would
    // end the test process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 2;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is held until the limit is restored, so the checks and their output do not run
    // under it.
    const int result = receive(zfile(std::string("f\0", 2)) + file_data("abcdef") + kClosing);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Error on fwrite()");
    EXPECT_TRUE(names().empty());
}

TEST_F(ZmodemReceiveTest, AbortEndsTheSessionWithTheCancelSequence)
{
    // Set before the start: even with a complete session waiting on the line, the abort wins and
    // no file is made.
    transfer.transfer_abort = true;
    EXPECT_EQ(receive(zfile(std::string("f\0", 2)) + file_data("abc") + kClosing), -1);
    EXPECT_NE(mem_line.from_terminal.find(std::string(10, '\x18')), std::string::npos);
    EXPECT_TRUE(names().empty());
}

// A Cancel pressed during the pauses of the sender's attention string ends
// them at once: on the real clock, 31 pauses would otherwise take 31 s.
MResult cancel_soon_proc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    // Handles the timer alone; all other messages get the default treatment.
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    transfer.transfer_abort = true;
    // One tick is enough, so the timer is stopped at the first.
    ws_stop_timer(window, 1);
    return 0;
}

TEST_F(ZmodemReceiveTest, CancelCutsTheAttentionPausesShort)
{
    // Undoes the setting from SetUp: simulated pauses would take no real time and the measurement
    // would prove nothing.
    clock_state.simulated = false;
    const std::string attention(31, '\xDE');
    // ZSINIT hands over the attention string, ended by a NUL. The ZDATA at position 5, where a new
    // file expects 0, then makes the receiver send it.
    const std::string frames = binary_frame(ZSINIT, 0, attention + std::string(1, '\0'), ZCRCW) +
                               zfile(std::string("f\0", 2)) + binary_frame(ZDATA, 5, "abc", ZCRCE);
    const Hwnd canceller = create_test_window(cancel_soon_proc);
    // Fires 300 ms after the start, while the pauses are still running.
    ws_start_timer(canceller, 1, 300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(receive(frames), -1);
    // 3 s leaves ample room above the 0.3 s of the timer and is still far below the full 31 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace zem::test
