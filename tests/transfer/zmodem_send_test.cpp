// The ZMODEM sender against a scripted receiver on the "mem:" line: the
// file header, subpacket lengths, resynchronisation, and the failures.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "support/zem_test.h"
#include "transfer/transfer_flags.h"
#include "transfer/transfer_dialog.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_script.h"

namespace zem::test {
namespace {

// ZRINIT with a buffer length and flags: ZP0, ZP1 the length, ZF0 the flags.
std::string zrinit(int buffer = 0, std::uint8_t flags = CANFDX | CANOVIO)
{
    return hex_header(ZRINIT, std::uint32_t(buffer) | std::uint32_t(flags) << 24);
}

// The receiver takes the file from `from` and lets the session end.
std::vector<ScriptStep> plain_receiver(std::uint32_t size, std::uint32_t from = 0)
{
    return {{binary_header(ZFILE, 0), hex_header(ZRPOS, from)},
            {binary_header(ZEOF, size), zrinit()},
            {hex_header(ZFIN), hex_header(ZFIN)}};
}

// What went out after the file header, up to the end of the session.
std::vector<std::string> after_file_header(const std::vector<std::string>& frames)
{
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == "ZFILE 0")
            rest.assign(frames.begin() + std::ptrdiff_t(i) + 2, frames.end());
    return rest;
}

class ZmodemSendTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock_state.simulated = true;
        com.device_specs[0] = "mem:";
        ASSERT_EQ(com_open(kNoWindow), 1);
    }
    int send(const std::vector<std::string>& files, std::vector<ScriptStep> steps,
             const std::string& first = zrinit())
    {
        std::string list;
        for (const std::string& f : files)
            list += path(f) + "\n";
        make_file(path("list"), list);
        ZmodemScript script(std::move(steps));
        script.arrive(first);
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = zmodem_send(d, path("list").c_str()); });
        frames_ = frames_sent();
        return result;
    }
    HeadlessDialog dialog_;
    std::vector<std::string> frames_;
};

TEST_F(ZmodemSendTest, SubpacketsFollowTheLineSpeed)
{
    const struct {
        std::uint16_t baud;
        int length;
    } cases[] = {{300, 128}, {1200, 256}, {2400, 512}, {9600, 1024}};
    make_file(path("f"), std::string(3000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        settings.baud = c.baud;
        mem_line.from_terminal.clear();
        EXPECT_EQ(send({"f"}, plain_receiver(3000)), 1);
        std::vector<std::string> expected{"ZDATA 0"};
        for (int i = 0; i < 3000 / c.length; ++i)
            expected.push_back(std::to_string(c.length) + " ZCRCG");
        expected.push_back(std::to_string(3000 % c.length) + " ZCRCE");
        expected.insert(expected.end(), {"ZEOF 3000", "ZFIN 0"});
        EXPECT_EQ(after_file_header(frames_), expected);
    }
}

TEST_F(ZmodemSendTest, ReceiverBufferCapsTheSubpacketsAndAsksForAnswers)
{
    settings.baud = 9600;
    make_file(path("f"), std::string(600, 'x'));
    std::vector<ScriptStep> steps{{binary_header(ZFILE, 0), hex_header(ZRPOS, 0)}};
    for (std::uint32_t at : {0u, 256u}) {
        steps.push_back({binary_header(ZDATA, at), ""});
        steps.push_back({"\x18k", hex_header(ZACK, at + 256)});
    }
    steps.push_back({binary_header(ZEOF, 600), zrinit()});
    steps.push_back({hex_header(ZFIN), hex_header(ZFIN)});
    EXPECT_EQ(send({"f"}, steps, zrinit(256)), 1);
    EXPECT_EQ(after_file_header(frames_),
              (std::vector<std::string>{"ZDATA 0", "256 ZCRCW", "ZDATA 256", "256 ZCRCW", "ZDATA 512", "88 ZCRCE",
                                        "ZEOF 600", "ZFIN 0"}));
}

TEST_F(ZmodemSendTest, EmptyFileAndFileOfWholeSubpackets)
{
    make_file(path("empty"), "");
    EXPECT_EQ(send({"empty"}, plain_receiver(0)), 1);
    EXPECT_EQ(after_file_header(frames_), (std::vector<std::string>{"ZDATA 0", "0 ZCRCE", "ZEOF 0", "ZFIN 0"}));

    mem_line.from_terminal.clear();
    make_file(path("whole"), std::string(1024, 'y'));
    EXPECT_EQ(send({"whole"}, plain_receiver(1024)), 1);
    EXPECT_EQ(after_file_header(frames_),
              (std::vector<std::string>{"ZDATA 0", "512 ZCRCG", "512 ZCRCG", "0 ZCRCE", "ZEOF 1024", "ZFIN 0"}));
}

TEST_F(ZmodemSendTest, FileHeaderNamesTheFileAndWhatIsLeft)
{
    make_file(path("Report.TXT"), "12345");
    make_file(path("two"), "678");
    struct stat st {};
    stat(path("Report.TXT").c_str(), &st);
    char mtime[32];
    std::snprintf(mtime, sizeof mtime, "%llo", static_cast<unsigned long long>(st.st_mtime));
    std::vector<ScriptStep> steps = plain_receiver(5);
    steps.pop_back();
    steps.push_back({binary_header(ZFILE, 0), hex_header(ZSKIP)});
    steps.push_back({hex_header(ZFIN), hex_header(ZFIN)});
    EXPECT_EQ(send({"Report.TXT", "two"}, steps), 1);
    ASSERT_GE(frames_.size(), 3u);
    EXPECT_EQ(frames_[2], std::string("report.txt\0" "5 ", 13) + mtime + " 777 0 2 8" + std::string(1, '\0'));
    EXPECT_EQ(field(dialog_, kFieldMessage), "File skipped!");
    EXPECT_EQ(zm_sender.not_sent, std::vector<std::string>{path("two")});
}

TEST_F(ZmodemSendTest, LongNameMakesLongSubpackets)
{
    settings.baud = 300;
    const std::string name(120, 'n');
    make_file(path(name), std::string(2000, 'z'));
    EXPECT_EQ(send({name}, plain_receiver(2000)), 1);
    const std::vector<std::string> data = after_file_header(frames_);
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ(data[1], "1024 ZCRCG");
}

TEST_F(ZmodemSendTest, DataStartsWhereTheReceiverAsks)
{
    settings.baud = 9600;
    make_file(path("f"), std::string(3000, 'x'));
    EXPECT_EQ(send({"f"}, plain_receiver(3000, 1000)), 1);
    EXPECT_EQ(after_file_header(frames_),
              (std::vector<std::string>{"ZDATA 1000", "1024 ZCRCG", "976 ZCRCE", "ZEOF 3000", "ZFIN 0"}));
}

// Each ZRPOS halves the subpackets, down to 256 bytes.
TEST_F(ZmodemSendTest, RepeatedResynchronisationHalvesTheSubpackets)
{
    settings.baud = 9600;
    make_file(path("f"), std::string(5000, 'x'));
    std::vector<ScriptStep> steps{{binary_header(ZFILE, 0), hex_header(ZRPOS, 0)}};
    for (int i = 0; i < 7; ++i)
        steps.push_back({binary_header(ZDATA, 0), hex_header(ZRPOS, 0)});
    steps.push_back({binary_header(ZDATA, 0), ""});
    steps.push_back({"\x18k", hex_header(ZACK, 256)});
    steps.push_back({binary_header(ZEOF, 5000), zrinit()});
    steps.push_back({hex_header(ZFIN), hex_header(ZFIN)});
    EXPECT_EQ(send({"f"}, steps), 1);
    const std::vector<std::string> data = after_file_header(frames_);
    std::size_t last_burst = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] == "ZDATA 0")
            last_burst = i;
    ASSERT_LT(last_burst + 3, data.size());
    EXPECT_EQ(data[last_burst + 1], "256 ZCRCW");
    EXPECT_EQ(data[last_burst + 2], "ZDATA 256");
    EXPECT_EQ(data[last_burst + 3], "256 ZCRCG");
    EXPECT_EQ(zm_sender.subpacket_len, 256);
}

// A ZRPOS hit by noise on its way: one hex digit of the position changed,
// so its check fails.
std::string damaged_zrpos(std::uint32_t pos)
{
    std::string header = hex_header(ZRPOS, pos);
    header[6] = header[6] == '0' ? '1' : '0';
    return header;
}

// A receiver on a noisy line: its requests to go back come damaged, come
// again for the same place, and come in a storm of several places at once,
// after which it takes the rest. The sender goes on after each, shortens
// its subpackets, sends every byte where it belongs and ends the file.
TEST_F(ZmodemSendTest, SenderBacksOffThroughDamagedAndRepeatedRequestsAndFinishes)
{
    settings.baud = 9600;
    const std::string data = test_data(40000, 19);
    make_file(path("f"), data);
    const std::string any_data_header = binary_header(ZDATA, 0).substr(0, 4);
    // The storm answers the subpacket at 2048, the block in hand: the last
    // place it names is where the receiver goes on.
    const struct {
        const char* storm;
        std::uint32_t first, last;
    } cases[] = {{"the block in hand, then another place", 2048, 1024},
                 {"another place, then the block in hand", 1024, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storm);
        mem_line.from_terminal.clear();
        const std::vector<ScriptStep> steps{
            {binary_header(ZFILE, 0), hex_header(ZRPOS, 0)},
            // Lost at 2048: the request comes damaged, and so does the one
            // that answers the next burst; the one after is read, three
            // times over.
            {binary_header(ZDATA, 0), damaged_zrpos(2048)},
            {any_data_header, damaged_zrpos(2048)},
            {any_data_header, hex_header(ZRPOS, 2048) + hex_header(ZRPOS, 2048) + hex_header(ZRPOS, 2048)},
            {binary_header(ZDATA, 2048), ""},
            {"\x18k", hex_header(ZRPOS, c.first) + damaged_zrpos(c.last) + hex_header(ZRPOS, c.last)},
            {binary_header(ZDATA, c.last), ""},
            {"\x18k", hex_header(ZACK, c.last + 256)},
            {binary_header(ZEOF, 40000), zrinit()},
            {hex_header(ZFIN), hex_header(ZFIN)}};
        EXPECT_EQ(send({"f"}, steps), 1);
        std::string copy;
        mem_line.to_terminal.clear();
        const std::vector<std::string> frames = after_file_header(frames_sent(&copy));
        EXPECT_TRUE(copy == data) << "the copy differs from byte "
                                  << std::mismatch(copy.begin(), copy.end(), data.begin(), data.end()).first -
                                         copy.begin();
        // After the storm: the shortest subpackets, and longer ones again
        // after a run without a request.
        const auto restart = std::find(frames.rbegin(), frames.rend(), "ZDATA " + std::to_string(c.last)).base();
        ASSERT_LT(restart, frames.end());
        EXPECT_EQ(*restart, "256 ZCRCW");
        EXPECT_NE(std::find(restart, frames.end(), "1024 ZCRCG"), frames.end());
        EXPECT_EQ(std::count(frames.begin(), frames.end(), "ZEOF 40000"), 1);
    }
}

// The end of the last subpacket is lost: the receiver takes the ZEOF that
// follows for data, and says nothing until a subpacket's end comes.
TEST_F(ZmodemSendTest, ReceiverStillInsideTheLastSubpacketIsMadeToSayWhereItIs)
{
    settings.baud = 9600;
    make_file(path("f"), std::string(3000, 'x'));
    EXPECT_EQ(send({"f"}, {{binary_header(ZFILE, 0), hex_header(ZRPOS, 0)},
                           {binary_header(ZEOF, 3000), ""},
                           {"\x18h", hex_header(ZRPOS, 2048)},
                           {binary_header(ZDATA, 2048), ""},
                           {"\x18k", hex_header(ZACK, 2560)},
                           {binary_header(ZEOF, 3000), zrinit()},
                           {hex_header(ZFIN), hex_header(ZFIN)}}),
              1);
    const std::vector<std::string> frames = after_file_header(frames_);
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(frames.end() - 6, frames.end()),
              (std::vector<std::string>{"ZDATA 2048", "512 ZCRCW", "ZDATA 2560", "440 ZCRCE", "ZEOF 3000", "ZFIN 0"}));
}

TEST_F(ZmodemSendTest, AbortWhileDataStreamsReturnsStopped)
{
    settings.baud = 9600;
    make_file(path("f"), std::string(100000, 'x'));
    std::vector<ScriptStep> steps{{binary_header(ZFILE, 0), hex_header(ZRPOS, 0)}};
    std::string list = path("f") + "\n";
    make_file(path("list"), list);
    ZmodemScript script(steps);
    script.arrive(zrinit());
    std::function<void()> receiver = after_write.answer();
    after_write = [&] {
        receiver();
        if (mem_line.from_terminal.size() > 20000)
            transfer.transfer_abort = true;
    };
    int result = -99;
    run_in_dialog([&](Hwnd d) { result = zmodem_send(d, path("list").c_str()); });
    EXPECT_EQ(result, -1);
    EXPECT_LT(mem_line.from_terminal.size(), 30000u);
    EXPECT_NE(mem_line.from_terminal.find(std::string(10, '\x18')), std::string::npos);
}

TEST_F(ZmodemSendTest, AbortWhileWaitingForTheAnswerShowsTheCancel)
{
    make_file(path("f"), "data");
    std::vector<ScriptStep> steps{{binary_header(ZFILE, 0), ""}};
    make_file(path("list"), path("f") + "\n");
    ZmodemScript script(steps);
    script.arrive(zrinit());
    std::function<void()> receiver = after_write.answer();
    after_write = [&] {
        receiver();
        if (script.done())
            transfer.transfer_abort = true;
    };
    int result = -99;
    const HeadlessDialog d = run_in_dialog([&](Hwnd dialog) { result = zmodem_send(dialog, path("list").c_str()); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(field(d, kFieldMessage), "Got ZCAN");
}

MResult cancel_on_timer(Hwnd w, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg == WM_TIMER)
        transfer.transfer_abort = true;
    return ws_def_window_proc(w, msg, mp1, mp2);
}

// The receiver answers the file header with a second ZRINIT and then says
// nothing; the user's Cancel comes while the sender waits for more of it.
TEST_F(ZmodemSendTest, CancelWhileTheReceiverRepeatsItsInitEndsTheSend)
{
    make_file(path("f"), "data");
    make_file(path("list"), path("f") + "\n");
    ZmodemScript script({{binary_header(ZFILE, 0), zrinit()}});
    script.arrive(zrinit());
    ws_start_timer(create_test_window(cancel_on_timer), 1, 1000);
    int result = -99;
    run_in_dialog([&](Hwnd d) { result = zmodem_send(d, path("list").c_str()); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(mem_line.from_terminal.find(std::string(10, '\x18')), std::string::npos);
}

TEST_F(ZmodemSendTest, NoFileToSendEndsTheSessionAsFailed)
{
    const std::string command = std::string("echo \"sz: Can't open any requested files\"") + '\0';
    EXPECT_EQ(send({"missing"}, {{command, hex_header(ZCOMPL)}, {hex_header(ZFIN), hex_header(ZFIN)}}), 0);
    EXPECT_EQ(field(dialog_, kFieldMessage), "Unable to open any requested files!");
    EXPECT_EQ(zm_sender.not_sent, std::vector<std::string>{path("missing")});

    make_file(path("list"), "");
    mem_line.from_terminal.clear();
    EXPECT_EQ(zmodem_send(kNoWindow, path("list").c_str()), 0);
    EXPECT_EQ(mem_line.from_terminal.substr(0, 10), std::string(10, '\x18'));
}

}  // namespace
}  // namespace zem::test
