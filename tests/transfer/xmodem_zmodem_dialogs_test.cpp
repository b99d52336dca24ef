// The XMODEM, YMODEM and ZMODEM dialogs driven from the Transfer menu as a user
// drives them: how they open, the mode buttons, what Start does with the
// name in the field, the user's abort while the protocol runs, and
// transfers with lrzsz at the far end on a line that must carry every byte.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "config/settings.h"
#include "shell/menu_commands.h"
#include "shell/ws_headless.h"
#include "transfer/file_selector.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialog_fixture.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"

namespace zem::test {
namespace {

using XzDialogTest = TransferDialogTest;

// --- Opening ------------------------------------------------------------

TEST_F(XzDialogTest, EachDialogOpensAsTheMenuItemSays)
{
    // ZMODEM send puts the file selector in front of its dialog, so there is a file to select
    // before any row runs.
    make_file("data", "x");
    // "HERE" stands for here_, which is put in when the field is compared. A null download_dir
    // leaves DOWNLOAD_DIR unset and "" sets it to nothing. For ZMODEM receive both have to fall
    // back to here_, while "/srv/in" has to appear as it is.
    const struct {
        int item;
        const char* download_dir;  // null: not set
        int template_id;
        std::string caption;
        std::string title;
        Names checked;
        std::string field;
        bool has_percent;
    } cases[] = {
        {IDM_XMODEM_SEND, "/srv/in", 220, "Xmodem", "File Transfer from PC to Host", {"2111"}, "", true},
        {IDM_XMODEM_RECEIVE, nullptr, 221, "Xmodem", "File Transfer from Host to PC", {"2111"}, "HERE", false},
        {IDM_XMODEM_RECEIVE, "/srv/in", 221, "Xmodem", "File Transfer from Host to PC", {"2111"}, "/srv/in", false},
        {IDM_ZMODEM_SEND, "/srv/in", 240, "Zmodem", "File Transfer from PC to Host", {}, "", true},
        {IDM_ZMODEM_RECEIVE, nullptr, 241, "Zmodem", "File Transfer from Host to PC", {"2112"}, "HERE", false},
        {IDM_ZMODEM_RECEIVE, "", 241, "Zmodem", "File Transfer from Host to PC", {"2112"}, "HERE", false},
        {IDM_ZMODEM_RECEIVE, "/srv/in", 241, "Zmodem", "File Transfer from Host to PC", {"2112"}, "/srv/in", false},
        {IDM_YMODEM_SEND, "/srv/in", 230, "Ymodem", "File Transfer from PC to Host", {}, "", true},
        {IDM_YMODEM_RECEIVE, nullptr, 231, "Ymodem", "File Transfer from Host to PC", {"2111"}, "HERE", true},
        {IDM_YMODEM_RECEIVE, "/srv/in", 231, "Ymodem", "File Transfer from Host to PC", {"2111"}, "/srv/in", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << (c.download_dir ? c.download_dir : "unset"));
        // The variable outlives a row, so every row sets or unsets it. The last argument of 1
        // makes setenv replace the value an earlier row left.
        if (c.download_dir)
            setenv("DOWNLOAD_DIR", c.download_dir, 1);
        else
            unsetenv("DOWNLOAD_DIR");
        // These start at the opposite of what the opening dialog must choose. Finding 128, 0 and a
        // lowered abort flag below therefore shows that opening reset them, not that they happened
        // to be right already.
        transfer_dialogs.xmodem_block_size = 1024;
        transfer_dialogs.xmodem_crc = 1;
        transfer.transfer_abort = true;
        // The expectations sit inside the callback, so a dialog that never opened would pass
        // without a check. The flag makes such a row fail.
        bool shown = false;
        choose(c.item, [&](HeadlessDialog& d) {
            shown = true;
            EXPECT_EQ(d.template_id, c.template_id);
            EXPECT_EQ(d.title, c.caption);
            EXPECT_EQ(text(d, kTitle), c.title);
            EXPECT_EQ(checked(d), c.checked);
            EXPECT_EQ(text(d, kFileName), c.field == "HERE" ? here_ : c.field);
            EXPECT_EQ(text(d, kMessage), "");
            EXPECT_EQ(text(d, kNote), "");
            EXPECT_EQ(headless_control(d.window, kPercent) != nullptr, c.has_percent);
            EXPECT_EQ(headless_control(d.window, kFirstModeButton) != nullptr,
                      c.template_id != 240 && c.template_id != 230);
            EXPECT_EQ(headless_control(d.window, kFinish), nullptr);
            // The checked button and the stored mode have to agree. Both XMODEM dialogs open with
            // 2111 checked, which goes with 128-byte blocks when sending and with the checksum,
            // crc 0, when receiving.
            if (c.template_id == 220) {
                EXPECT_EQ(transfer_dialogs.xmodem_block_size, 128);
            } else if (c.template_id == 221) {
                EXPECT_EQ(transfer_dialogs.xmodem_crc, 0);
            }
            EXPECT_FALSE(transfer.transfer_abort);
            headless_click(d.window, DID_CANCEL);
        });
        EXPECT_TRUE(shown);
    }
    // The boxes and the line are not cleared between rows, so these two checks cover all ten:
    // opening and cancelling shows no box and sends no byte.
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(mem_line.from_terminal.empty());
}

TEST_F(XzDialogTest, ZmodemSendOpensOnlyAfterTheSelectorsOkAndCancelDeletesItsList)
{
    // This part bypasses choose() so that the selector itself is answered with Cancel. The list of
    // opened dialogs must then hold the selector alone, with no ZMODEM dialog after it.
    headless_ws.dialog_responder = [](HeadlessDialog& d) { headless_click(d.window, DID_CANCEL); };
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_ZMODEM_SEND), CMDSRC_MENU);
    EXPECT_EQ(headless_ws.dialogs_opened, (std::vector<int>{kFileSelectorDialog}));

    make_file("data", "x");
    std::string list;
    // The path is copied while the dialog is open, because the file has to be looked for again
    // after Cancel, when file_list may no longer name it.
    choose(IDM_ZMODEM_SEND, [&list](HeadlessDialog& d) {
        list = file_selector.file_list;
        EXPECT_TRUE(std::filesystem::exists(list));
        headless_click(d.window, DID_CANCEL);
    });
    // An empty path would make the last check pass for the wrong reason, since no file exists
    // under an empty name.
    ASSERT_FALSE(list.empty());
    EXPECT_FALSE(std::filesystem::exists(list));
}

TEST_F(XzDialogTest, TheXmodemModeButtonsChooseBlockSizeAndCheck)
{
    // The pointer to member lets one table cover both settings. The two-click rows show that the
    // first button undoes the second: block size goes to 1024 and back to 128, and crc to 1 and
    // back to 0.
    const struct {
        int item;
        std::vector<int> clicks;
        int TransferDialogState::*mode;
        int value;
    } cases[] = {
        {IDM_XMODEM_SEND, {kSecondModeButton}, &TransferDialogState::xmodem_block_size, 1024},
        {IDM_XMODEM_SEND, {kSecondModeButton, kFirstModeButton}, &TransferDialogState::xmodem_block_size, 128},
        {IDM_XMODEM_RECEIVE, {kSecondModeButton}, &TransferDialogState::xmodem_crc, 1},
        {IDM_XMODEM_RECEIVE, {kSecondModeButton, kFirstModeButton}, &TransferDialogState::xmodem_crc, 0},
    };
    for (const auto& c : cases) {
        // No mode has the value -1, so a callback that never ran cannot match an expected value.
        int value = -1;
        choose(c.item, [&](HeadlessDialog& d) {
            for (int id : c.clicks)
                headless_click(d.window, id);
            settle();
            value = transfer_dialogs.*c.mode;
            headless_click(d.window, DID_CANCEL);
        });
        EXPECT_EQ(value, c.value) << c.item << " " << c.clicks.size();
    }
}

// --- Start with the name in the field ------------------------------------

TEST_F(XzDialogTest, XmodemStartEndsWithABoxWhenTheFileWillNotDo)
{
    std::filesystem::create_directory("folder");
    make_file("kept.bin", "precious");
    // Each row ends in exactly one box. "folder" exists, yet receiving into it goes straight to
    // the open error without the overwrite question. In "no/such/dir/got.bin" it is the directory
    // that is missing, and the receive must not create it.
    const struct {
        int item;
        std::string typed;
        int answer;  // to a Yes/No question
        Names boxes;
    } cases[] = {
        {IDM_XMODEM_SEND, "", MBID_YES, {"Xmodem: No File Name Specified!"}},
        {IDM_XMODEM_SEND, "missing.bin", MBID_YES, {"Xmodem: Unable to Open File"}},
        {IDM_XMODEM_SEND, "folder", MBID_YES, {"Xmodem: Unable to Open File"}},
        {IDM_XMODEM_RECEIVE, "folder", MBID_YES, {"Xmodem: Unable to Open File"}},
        {IDM_XMODEM_RECEIVE, "no/such/dir/got.bin", MBID_YES, {"Xmodem: Unable to Open File"}},
        // A file that is there is not replaced unless the user says so.
        {IDM_XMODEM_RECEIVE, "kept.bin", MBID_NO, {"Xmodem: OK to Overwrite Existing File?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.typed);
        headless_ws.boxes.clear();
        // The same answer goes to whatever box appears, so it matters only in the row that asks
        // the overwrite question.
        headless_ws.box_responder = [&c](const ShownBox&) { return c.answer; };
        choose(c.item, [&](HeadlessDialog& d) {
            headless_type(d.window, kFileName, c.typed);
            headless_click(d.window, DID_OK);
        });
        // A refused Start also closes the dialog. Its result is 0, as for a failed transfer,
        // whereas an abort by the user gives -1.
        EXPECT_TRUE(headless_ws.dialogs.empty());
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(transfer_dialogs.transfer_result, 0);
        EXPECT_TRUE(mem_line.from_terminal.empty());
    }
    // kept.bin is compared after all rows, so it has to survive the refused overwrite and
    // everything before it. xmodem.tmp is the name an empty receive field turns into, and no row
    // here may create it.
    EXPECT_EQ(file_text("kept.bin"), "precious");
    EXPECT_FALSE(std::filesystem::exists("xmodem.tmp"));
}

// Nobody sends, so the receive gives up: it leaves nothing of its own, and
// a file the user agreed to replace is as it was.
TEST_F(XzDialogTest, XmodemReceiveWithAnEmptyFieldWritesXmodemTmpAndAsksBeforeReplacingIt)
{
    // The pass without the file comes first and must leave none behind. The second pass then makes
    // its own, so the question it meets is about that file.
    for (bool there : {false, true}) {
        SCOPED_TRACE(there);
        headless_ws.boxes.clear();
        shown_.clear();
        if (there)
            make_file("xmodem.tmp", "old");
        // The style tells the overwrite question from the result box. The question gets Yes, so
        // the receive really starts, and the other box gets OK.
        headless_ws.box_responder = [](const ShownBox& box) {
            return box.style == (MB_YESNO | MB_ICONQUESTION) ? MBID_YES : MBID_OK;
        };
        choose(IDM_XMODEM_RECEIVE, [&](HeadlessDialog& d) {
            headless_type(d.window, kFileName, "");
            headless_click(d.window, DID_OK);
        });
        // The name has to be shown to the user in the field as well as used for the file.
        EXPECT_EQ(shown_[kFileName].back(), "xmodem.tmp");
        const Names expected = there ? Names{"Xmodem: OK to Overwrite Existing File?", "ZEM: File Transfer Failed!"}
                                     : Names{"ZEM: File Transfer Failed!"};
        EXPECT_EQ(boxes(), expected);
        EXPECT_EQ(transfer_dialogs.transfer_result, 0);
        // After the failure the file exists exactly if it did before: absent in the first pass,
        // present with its old text in the second.
        EXPECT_EQ(std::filesystem::exists("xmodem.tmp"), there);
        if (there) {
            EXPECT_EQ(file_text("xmodem.tmp"), "old");
        }
        // The hidden .part name beside the target is checked too, so an abandoned receive leaves
        // no partial file there.
        EXPECT_FALSE(std::filesystem::exists(".xmodem.tmp.part"));
        // Only the first byte counts, however often the receiver repeats itself. A CRC receiver
        // would open with 'C' instead. If nothing was sent, substr gives an empty string and the
        // comparison fails.
        EXPECT_EQ(mem_line.from_terminal.substr(0, 1), "\x15");  // the checksum receiver's NAK
    }
}

// The line has gone by the time Start sets it up: the file the user agreed
// to replace is as it was, and nothing is left beside it.
TEST_F(XzDialogTest, XmodemReceiveOnALineThatHasGoneLeavesTheFileAsItWas)
{
    make_file("kept.bin", "precious");
    headless_ws.box_responder = [](const ShownBox& box) {
        return box.style == (MB_YESNO | MB_ICONQUESTION) ? MBID_YES : MBID_OK;
    };
    // The fault makes reading the line's settings fail with EIO, which is the 5 in the error box
    // below.
    mem_line.faults.get_dcb = EIO;
    choose(IDM_XMODEM_RECEIVE, [&](HeadlessDialog& d) {
        headless_type(d.window, kFileName, "kept.bin");
        headless_click(d.window, DID_OK);
    });
    // The order matters: the user has already agreed to the overwrite when the line fails, so this
    // is the case in which the old file could be lost.
    EXPECT_EQ(boxes(), (Names{"Xmodem: OK to Overwrite Existing File?", "ZEM: Error 5 on 'Get DCB Info'"}));
    EXPECT_EQ(file_text("kept.bin"), "precious");
    EXPECT_FALSE(std::filesystem::exists(".kept.bin.part"));
}

// --- While the protocol runs --------------------------------------------

TEST_F(XzDialogTest, TheUserStopsATransferWithCancelEscapeSpaceOrAClick)
{
    make_file("data", "x");
    for (int item :
         {IDM_XMODEM_SEND, IDM_XMODEM_RECEIVE, IDM_ZMODEM_SEND, IDM_ZMODEM_RECEIVE, IDM_YMODEM_SEND, IDM_YMODEM_RECEIVE}) {
        for (const StopWay& way : kStopWays) {
            SCOPED_TRACE(testing::Message() << item << " " << way.what);
            // Without this, a got.bin left by an earlier round would bring up the overwrite
            // question, and the check for no boxes would fail.
            std::filesystem::remove("got.bin");
            mem_line.from_terminal.clear();
            headless_ws.boxes.clear();
            shown_.clear();
            // Cleared for each round, so that what was seen in the previous one cannot satisfy the
            // checks below.
            seen = {};
            choose(item, [&](HeadlessDialog& d) {
                // Only the XMODEM dialogs need a name typed. The others run with what their dialog
                // opened with.
                if (item == IDM_XMODEM_SEND)
                    headless_type(d.window, kFileName, "data");
                if (item == IDM_XMODEM_RECEIVE)
                    headless_type(d.window, kFileName, "got.bin");
                const Hwnd window = d.window;
                start_and_look(window, [&] { way.act(window); });
            });
            EXPECT_TRUE(seen.looked);
            EXPECT_FALSE(seen.start_enabled);
            // 240 and 230 have no mode buttons
            EXPECT_EQ(seen.modes_enabled, item == IDM_ZMODEM_SEND || item == IDM_YMODEM_SEND);
            EXPECT_EQ(seen.focus, DID_CANCEL);
            EXPECT_TRUE(seen.busy);
            // Stopped by the user: the far end is told with CANs, no result
            // box follows, and the line is as configured again.
            EXPECT_NE(mem_line.from_terminal.find("\x18\x18"), std::string::npos);
            EXPECT_TRUE(boxes().empty());
            // -1 marks a stop by the user, as distinct from the 0 of a failure. The abort and busy
            // flags must be down again, or they would carry over into the next round.
            EXPECT_EQ(transfer_dialogs.transfer_result, -1);
            EXPECT_FALSE(transfer.transfer_abort);
            EXPECT_FALSE(transfer_dialogs.xmit_busy || transfer_dialogs.recv_busy);
            EXPECT_TRUE(file_selector.file_list.empty());
            // The expected flow bits come from a fresh block filled from the settings, so the
            // check follows whatever is configured. Only flow_replace is compared.
            DeviceControlBlock dcb;
            ASSERT_EQ(com.port_handle->get_dcb(dcb), 0);
            DeviceControlBlock configured;
            set_flow_control(configured, settings.flow);
            EXPECT_EQ(dcb.flow_replace, configured.flow_replace);
        }
    }
}

// --- With lrzsz at the far end ------------------------------------------------

// Every byte value, XON, XOFF and NUL among them, in whole XMODEM blocks.
std::string every_byte(std::size_t size)
{
    // Because 7 is odd, i * 7 modulo 256 takes all 256 values in every run of 256 bytes. Index 39,
    // for example, gives 273 & 0xFF = 0x11, which is XON.
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = char((i * 7) & 0xFF);
    return data;
}

// Puts a real program at the far end in place of the memory line. The line from the base set-up is
// closed, and simulated time is turned off because the other process runs in real time.
class XzDialogLrzszTest : public TransferDialogTest {
protected:
    void SetUp() override
    {
        TransferDialogTest::SetUp();
        com_close();
        clock_state.simulated = false;
        std::filesystem::create_directory("host");
    }
    void TearDown() override
    {
        // The peer is stopped before the base class takes down the rest.
        peer_.stop();
        TransferDialogTest::TearDown();
    }
    void host_runs(const std::string& command)
    {
        ASSERT_TRUE(peer_.start(here_ + "/host", command));
        ASSERT_EQ(com_open(client_), 1);
    }
    PeerLine peer_;
};

// The line has XON/XOFF flow control and strips NULs, as configured; the
// dialog takes both off for the transfer and puts them back.
TEST_F(XzDialogLrzszTest, EachDialogMovesEveryByteAndLeavesTheLineAsConfigured)
{
    // XMODEM carries no file length, so a partial last block would arrive with its padding. 4096
    // bytes are 32 blocks of 128 or 4 of 1024, and the copy can be compared whole.
    const std::string data = every_byte(4096);
    std::filesystem::create_directory("downloads");
    // XMODEM also carries no name, so its rows give one at both ends. ZMODEM and YMODEM send the
    // name along, so those files arrive as data.bin and their receive fields keep the download
    // directory.
    const struct {
        int item;
        const char* host;
        std::function<void(Hwnd)> user;
        const char* got;  // where the data arrive
    } cases[] = {
        {IDM_XMODEM_SEND, "rx -q -c got.bin",
         [&](Hwnd d) {
             headless_click(d, kSecondModeButton);  // 1K blocks
             headless_type(d, kFileName, here_ + "/data.bin");
         },
         "host/got.bin"},
        {IDM_XMODEM_RECEIVE, "sx -q data.bin",
         [&](Hwnd d) {
             headless_click(d, kSecondModeButton);  // CRC
             headless_type(d, kFileName, here_ + "/downloads/got.bin");
         },
         "downloads/got.bin"},
        {IDM_ZMODEM_SEND, "rz -q", [](Hwnd) {}, "host/data.bin"},
        {IDM_ZMODEM_RECEIVE, "sz -q data.bin", [](Hwnd) {}, "downloads/data.bin"},
        {IDM_YMODEM_SEND, "rb -q", [](Hwnd) {}, "host/data.bin"},
        {IDM_YMODEM_RECEIVE, "sb -q data.bin", [](Hwnd) {}, "downloads/data.bin"},
        {IDM_YMODEM_RECEIVE, "sb -q data.bin", [](Hwnd d) { headless_click(d, kSecondModeButton); },  // YMODEM-g
         "downloads/data.bin"},
    };
    setenv("DOWNLOAD_DIR", (here_ + "/downloads").c_str(), 1);
    settings.flow = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        headless_ws.boxes.clear();
        // Three rows end in downloads/data.bin and two in host/data.bin. Emptying both directories
        // keeps an earlier row's copy from passing for a new one.
        std::filesystem::remove_all("host");
        std::filesystem::remove_all("downloads");
        std::filesystem::create_directory("host");
        std::filesystem::create_directory("downloads");
        // The source file is made on the side that sends: beside the dialogs, or in the directory
        // the host program runs in.
        const bool sends = c.item == IDM_ZMODEM_SEND || c.item == IDM_XMODEM_SEND || c.item == IDM_YMODEM_SEND;
        make_file(sends ? "data.bin" : "host/data.bin", data);
        host_runs(c.host);
        Hwnd dialog = kNoWindow;
        choose(c.item, [&](HeadlessDialog& d) {
            dialog = d.window;
            c.user(d.window);
            headless_click(d.window, DID_OK);
        });
        EXPECT_EQ(boxes(), (Names{"ZEM: File Transfer Complete"}));
        // The result box must belong to the transfer dialog, so its window is kept from inside the
        // callback.
        EXPECT_EQ(headless_ws.boxes.at(0).owner, dialog);
        // Compared inside EXPECT_TRUE so that a failure prints the length received and not
        // thousands of raw bytes.
        EXPECT_TRUE(file_text(c.got) == data) << file_text(c.got).size();
        DeviceControlBlock dcb;
        ASSERT_EQ(com.port_handle->get_dcb(dcb), 0);
        DeviceControlBlock configured;
        set_flow_control(configured, settings.flow);
        EXPECT_EQ(dcb.flow_replace, configured.flow_replace);
        EXPECT_EQ(peer_.finish(), 0) << peer_.log();
        // A sent file lies outside the two directories emptied above, so it is removed here. In
        // receive rows there is none, and remove() does nothing.
        std::filesystem::remove("data.bin");
    }
    EXPECT_FALSE(std::filesystem::exists(file_selector.file_list));
}

TEST_F(XzDialogLrzszTest, ZmodemReceiveWithTextStoresLinesEndedByLineFeeds)
{
    // Ten bytes go out and eight must be stored: each of the two CR LF pairs loses its CR.
    make_file("host/lines.txt", "one\r\ntwo\r\n");
    host_runs("sz -q lines.txt");
    choose(IDM_ZMODEM_RECEIVE, [](HeadlessDialog& d) {
        headless_click(d.window, kText);
        headless_click(d.window, DID_OK);
    });
    EXPECT_EQ(boxes(), (Names{"ZEM: File Transfer Complete"}));
    EXPECT_EQ(file_text("lines.txt"), "one\ntwo\n");
}

}  // namespace
}  // namespace zem::test
