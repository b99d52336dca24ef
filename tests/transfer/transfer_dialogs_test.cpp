// The Kermit transfer dialogs driven from the Transfer menu as a user drives
// them: how they open, what Start and Cancel do, the user's abort while the
// protocol runs, the result boxes, and transfers with C-Kermit at the far end.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "comm/com_port.h"
#include "comm/device_mem.h"
#include "shell/menu_commands.h"
#include "shell/ws_headless.h"
#include "transfer/file_selector.h"
#include "transfer/transfer_dialog_fixture.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_flags.h"

namespace zem::test {
namespace {

// --- Opening ------------------------------------------------------------

TEST_F(TransferDialogTest, EachDialogOpensAsTheMenuItemSays)
{
    // The Send case opens the file selector first, where choose() picks every file listed, so
    // there has to be one.
    make_file("data", "x");
    const struct {
        int item;
        const char* download_dir;  // null: not set
        int template_id;
        std::string title;
        Names checked;
        std::string field;
        int limit;
    } cases[] = {
        {IDM_KERMIT_SEND, nullptr, 210, "File Transfer from PC to Host", {"2112"}, "", 4096},
        {IDM_KERMIT_RECEIVE, nullptr, 211, "File Transfer from Host to PC", {"2112"}, "HERE", 4096},
        {IDM_KERMIT_RECEIVE, "/srv/in coming", 211, "File Transfer from Host to PC", {"2112"}, "/srv/in coming", 4096},
        {IDM_KERMIT_RECEIVE, "", 211, "File Transfer from Host to PC", {"2112"}, "HERE", 4096},
        {IDM_KERMIT_GET, "/srv/in", 212, "File Transfer from Host to PC", {"2112", "2115"}, "", 4096},
    };
    // The cases run one after another in a single fixture, so the environment and the transfer
    // flags are set afresh for each.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << (c.download_dir ? c.download_dir : "unset"));
        // Unset and set-but-empty are separate cases: a null pointer removes the variable, which
        // would otherwise stay from the case before, while "" sets it to nothing. Both must lead
        // to the working directory here.
        if (c.download_dir)
            setenv("DOWNLOAD_DIR", c.download_dir, 1);
        else
            unsetenv("DOWNLOAD_DIR");
        // Both start at the opposite of what the dialog must show: text mode and a pending abort.
        // The checks inside the callback then prove that opening the dialog selected binary and
        // cleared the abort.
        transfer_dialogs.kermit_binary = 0;
        transfer.transfer_abort = true;
        // The expectations live in the callback, so a dialog that never opened would pass
        // unnoticed without this flag.
        bool shown = false;
        choose(c.item, [&](HeadlessDialog& d) {
            shown = true;
            EXPECT_EQ(d.template_id, c.template_id);
            EXPECT_EQ(d.title, "Kermit");
            EXPECT_EQ(text(d, kTitle), c.title);
            EXPECT_EQ(checked(d), c.checked);
            // "HERE" in the table stands for here_, the working directory taken in SetUp.
            EXPECT_EQ(text(d, kFileName), c.field == "HERE" ? here_ : c.field);
            EXPECT_EQ(headless_control(d.window, kFileName)->limit, c.limit);
            EXPECT_EQ(text(d, kMessage), "");
            EXPECT_EQ(text(d, kNote), "");
            EXPECT_NE(headless_control(d.window, kPercent), nullptr) << "the percentage, sent or received";
            EXPECT_EQ(headless_control(d.window, kFinish) != nullptr, c.template_id != 211);
            EXPECT_EQ(transfer_dialogs.kermit_binary, 1);
            EXPECT_FALSE(transfer.transfer_abort);
            headless_click(d.window, DID_CANCEL);
        });
        EXPECT_TRUE(shown);
        if (c.template_id != 210) {
            // An empty DOWNLOAD_DIR is none; with no folder for downloads here either, files land here.
            EXPECT_EQ(transfer_dialogs.download_dir.value_or("unset"),
                      c.download_dir && *c.download_dir ? c.download_dir : "unset");
        }
    }
    // Checked once for all five cases: opening and cancelling neither shows a box nor puts a byte
    // on the line.
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(mem_line.from_terminal.empty());
}

// Without DOWNLOAD_DIR, files land in the desktop's download folder.
TEST_F(TransferDialogTest, ReceivesGoToTheDownloadsFolderWhenThereIsOne)
{
    unsetenv("DOWNLOAD_DIR");
    std::filesystem::create_directory("Downloads");  // in the home folder: here
    std::string field;
    // The field is copied out while the dialog is open and compared after it has closed.
    choose(IDM_KERMIT_RECEIVE, [&](HeadlessDialog& d) {
        field = text(d, kFileName);
        headless_click(d.window, DID_CANCEL);
    });
    EXPECT_EQ(field, here_ + "/Downloads");
    EXPECT_EQ(transfer_dialogs.download_dir.value_or("unset"), here_ + "/Downloads");
}

// choose() would press Ok in the selector, so this test installs its own responder, which cancels
// whatever opens. The selector alone in the list of opened dialogs shows that the Kermit dialog
// did not follow.
TEST_F(TransferDialogTest, SendOpensOnlyAfterTheSelectorsOk)
{
    headless_ws.dialog_responder = [](HeadlessDialog& d) { headless_click(d.window, DID_CANCEL); };
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_KERMIT_SEND), CMDSRC_MENU);
    EXPECT_EQ(headless_ws.dialogs_opened, (std::vector<int>{kFileSelectorDialog}));
}

// The selector hands the send its files through a list file on disk. Its path is copied while the
// dialog is open, because Cancel must both delete the file and clear file_selector.file_list.
TEST_F(TransferDialogTest, CancelBeforeStartDeletesTheFileListOfASend)
{
    make_file("data", "x");
    std::string list;
    choose(IDM_KERMIT_SEND, [&list](HeadlessDialog& d) {
        list = file_selector.file_list;
        EXPECT_TRUE(std::filesystem::exists(list));
        headless_click(d.window, DID_CANCEL);
    });
    // An empty path does not exist either, so without this the next check could pass with no list
    // ever made.
    ASSERT_FALSE(list.empty());
    EXPECT_FALSE(std::filesystem::exists(list));
    EXPECT_TRUE(file_selector.file_list.empty());
    EXPECT_TRUE(mem_line.from_terminal.empty());
}

// Text alone gives mode 0; Text then Binary gives 1, the last click winning; no click leaves the
// default, 1. The expected value follows from the number of clicks: 1 gives 0, while 2 and 0 give
// 1.
TEST_F(TransferDialogTest, TheModeButtonsChooseTextOrBinary)
{
    for (const std::vector<int>& clicks : {std::vector<int>{kText}, {kText, kBinary}, {}}) {
        // Neither mode is -1, so the check fails if the callback does not run.
        int mode = -1;
        choose(IDM_KERMIT_RECEIVE, [&](HeadlessDialog& d) {
            for (int id : clicks)
                headless_click(d.window, id);
            // Pending messages are handled first, so that the mode read next already reflects the
            // clicks.
            settle();
            mode = transfer_dialogs.kermit_binary;
            headless_click(d.window, DID_CANCEL);
        });
        EXPECT_EQ(mode, clicks.size() == 1 ? 0 : 1) << clicks.size();
    }
}

TEST_F(TransferDialogTest, GetWithoutASpecificationSaysSoAndEnds)
{
    bool ended = false;
    choose(IDM_KERMIT_GET, [](HeadlessDialog& d) { headless_click(d.window, DID_OK); });
    // The callback pressed only Start, so an empty list of open dialogs means the dialog closed by
    // itself after its warning.
    ended = headless_ws.dialogs.empty();
    EXPECT_TRUE(ended);
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    EXPECT_EQ(headless_ws.boxes[0].text, "No Filespec!");
    EXPECT_EQ(headless_ws.boxes[0].title, "Kermit");
    EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
    EXPECT_TRUE(mem_line.from_terminal.empty());
    EXPECT_EQ(transfer_dialogs.transfer_result, 0);
}

// Finish opens no dialog, so the message is sent directly, and the result box belongs to the
// terminal window. Nothing answers on the mem: line, hence the failure. "GF" is Kermit's generic
// command packet, type G, with F for finish: the request did go out.
TEST_F(TransferDialogTest, FinishWithoutAServerSaysItFailed)
{
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_KERMIT_FINISH), CMDSRC_MENU);
    EXPECT_TRUE(headless_ws.dialogs_opened.empty());
    EXPECT_EQ(boxes(), (Names{"ZEM: File Transfer Failed!"}));
    EXPECT_EQ(headless_ws.boxes[0].owner, client_);
    EXPECT_NE(mem_line.from_terminal.find("GF"), std::string::npos);
}

// --- While the protocol runs --------------------------------------------

TEST_F(TransferDialogTest, TheUserStopsATransferWithCancelEscapeSpaceOrAClick)
{
    make_file("data", "x");
    // Three menu items by four ways to stop make twelve transfers in one fixture. The line, the
    // boxes and the recorded texts are cleared each time, since the exact comparisons below would
    // otherwise see the leftovers of earlier rounds.
    for (int item : {IDM_KERMIT_SEND, IDM_KERMIT_RECEIVE, IDM_KERMIT_GET}) {
        for (const StopWay& way : kStopWays) {
            SCOPED_TRACE(testing::Message() << item << " " << way.what);
            mem_line.from_terminal.clear();
            headless_ws.boxes.clear();
            shown_.clear();
            // The defaults are the wrong answers (not looked, everything enabled, not busy), so a
            // look that never happened fails the checks.
            seen = {};
            choose(item, [&](HeadlessDialog& d) {
                // Get needs a file name, or Start would end in the "No Filespec!" box before any
                // protocol ran.
                if (item == IDM_KERMIT_GET)
                    headless_type(d.window, kFileName, "remote.txt");
                const Hwnd window = d.window;
                // The order matters: Start, then the look, then the stop. The look has to see the
                // dialog while the transfer is still running.
                start_and_look(window, [&] { way.act(window); });
            });
            // Locked while it ran: no second Start, no change of mode.
            EXPECT_TRUE(seen.looked);
            EXPECT_FALSE(seen.start_enabled);
            EXPECT_FALSE(seen.modes_enabled);
            // The look counts a control that is absent as enabled, so Receive reports true here
            // and the other two false.
            EXPECT_EQ(seen.finish_enabled, item == IDM_KERMIT_RECEIVE);  // 211 has no Finish
            EXPECT_EQ(seen.focus, DID_CANCEL);
            EXPECT_TRUE(seen.busy);
            // Stopped by the user: the protocol says so, the peer is told,
            // and no result box follows.
            EXPECT_EQ(shown_[kMessage], (Names{"Aborted by User"}));
            EXPECT_NE(mem_line.from_terminal.find("Aborted by User"), std::string::npos);
            EXPECT_TRUE(boxes().empty());
            // -1 is the user's stop, apart from 0 for a failure and 1 for a complete transfer.
            EXPECT_EQ(transfer_dialogs.transfer_result, -1);
            EXPECT_FALSE(transfer.transfer_abort);
            EXPECT_FALSE(transfer_dialogs.xmit_busy || transfer_dialogs.recv_busy);
            EXPECT_TRUE(file_selector.file_list.empty());
        }
    }
}

// The same key and click that stop a running transfer are posted before Start. settle() has the
// dialog handle them while no protocol runs; they must neither set the abort flag nor close the
// dialog. The transfer then fails by its own timeout, with result 0 and a box, not as a user's
// stop.
TEST_F(TransferDialogTest, SpaceAndClicksBeforeStartDoNotStopTheNextTransfer)
{
    const KeyEvent space = key_down(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);
    choose(IDM_KERMIT_RECEIVE, [&](HeadlessDialog& d) {
        ws_post_msg(d.window, WM_CHAR, key_mp1(space), key_mp2(space));
        ws_post_msg(d.window, WM_BUTTON1DOWN, make_param(10, 10));
        settle();
        EXPECT_FALSE(transfer.transfer_abort);
        EXPECT_NE(headless_dialog(d.window), nullptr);
        headless_click(d.window, DID_OK);
    });
    // Nobody answers: the protocol gives up after its silence, and says so.
    EXPECT_EQ(transfer_dialogs.transfer_result, 0);
    EXPECT_EQ(boxes(), (Names{"ZEM: File Transfer Failed!"}));
    EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_WARNING);
    // The clock is simulated, so the 50 seconds are not waited out in real time.
    EXPECT_EQ(shown_[kMessage], (Names{"No packet from the far end for 50 seconds"}));
}

// --- With C-Kermit at the far end ------------------------------------------

class TransferDialogKermitTest : public TransferDialogTest {
protected:
    // C-Kermit runs the command line given, in the directory "host".
    void host_runs(const std::string& kermit_options)
    {
        // SetUp has opened the mem: line on the simulated clock. It is closed before the device
        // changes, and the clock goes back to real time because the far end is now a real process.
        com_close();
        clock_state.simulated = false;
        // A directory that already exists is no error here, so a test may put files in "host"
        // before calling this.
        std::filesystem::create_directory("host");
        // The quotes keep a path with spaces whole for the shell. -Y skips Kermit's initialization
        // file, so a user's own settings do not affect the run.
        com.device_specs[0] = "exec:cd '" + here_ + "/host' && kermit -Y -q " + kermit_options;
        ASSERT_EQ(com_open(client_), 1);
    }
    // The dialog's end as the user meets it: the box, owned by the dialog.
    void expect_complete(Hwnd dialog)
    {
        EXPECT_EQ(transfer_dialogs.transfer_result, 1);
        // Fatal, because the lines below index the first box.
        ASSERT_EQ(boxes(), (Names{"ZEM: File Transfer Complete"}));
        EXPECT_EQ(headless_ws.boxes[0].style, MB_OK | MB_INFORMATION);
        EXPECT_EQ(headless_ws.boxes[0].owner, dialog);
    }
};

TEST_F(TransferDialogKermitTest, TextSendsLineEndsAsTheHostsAndBinarySendsTheBytes)
{
    // The file is 13 bytes: 5 for "one" with CR LF, 4 for "two ", 2 for the UTF-8 letter and 2 for
    // the last CR LF. Text mode stores 11, each CR LF becoming LF; binary stores all 13. The byte
    // count shown is that of the file sent, 13 in both modes.
    const struct {
        int mode;
        std::string stored;
    } cases[] = {{kText, "one\ntwo \xc3\xa4\n"}, {kBinary, "one\r\ntwo \xc3\xa4\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        headless_ws.boxes.clear();
        shown_.clear();
        // The file stored in the text round must not be there to meet the binary one.
        std::filesystem::remove_all("host");
        make_file("lines.txt", "one\r\ntwo \xc3\xa4\r\n");
        // The host takes the mode the attributes say, and stores text with
        // its own line ends.
        host_runs("-i -r");
        Hwnd dialog = kNoWindow;
        choose(IDM_KERMIT_SEND, [&](HeadlessDialog& d) {
            dialog = d.window;
            headless_click(d.window, c.mode);
            start_and_look(d.window);
        });
        expect_complete(dialog);
        EXPECT_EQ(file_text("host/lines.txt"), c.stored);
        EXPECT_EQ(shown_[kFileName], (Names{here_ + "/lines.txt"}));
        EXPECT_EQ(shown_[kPercent].back(), "100");
        EXPECT_EQ(shown_[kBytes].back(), "13");  // the bytes of the file
        EXPECT_FALSE(std::filesystem::exists(file_selector.file_list));
        std::filesystem::remove("lines.txt");
    }
}

TEST_F(TransferDialogKermitTest, ReceiveStoresIntoTheDirectoryInTheField)
{
    std::filesystem::create_directories("host");
    // The length is given because the data begins with a NUL, where a plain C string would end.
    make_file("host/sent.bin", std::string("\0\x01\xff\r\n", 5));
    // The space in the name checks that the field is taken as one whole path.
    std::filesystem::create_directory("in here");
    host_runs("-i -s sent.bin");
    Hwnd dialog = kNoWindow;
    choose(IDM_KERMIT_RECEIVE, [&](HeadlessDialog& d) {
        dialog = d.window;
        headless_click(d.window, kBinary);
        headless_type(d.window, kFileName, here_ + "/in here");
        start_and_look(d.window);
    });
    expect_complete(dialog);
    EXPECT_EQ(file_text("in here/sent.bin"), std::string("\0\x01\xff\r\n", 5));
    // The field holds the directory before Start and the full path of the stored file afterwards,
    // so the last text is the one compared.
    EXPECT_EQ(shown_[kFileName].back(), here_ + "/in here/sent.bin");
}

// In a Get the name field carries the remote file's name, so the target directory comes from
// DOWNLOAD_DIR, set before the dialog opens. The Finish box is not clicked: it is already checked
// when the dialog opens, and that is what ends the server.
TEST_F(TransferDialogKermitTest, GetWithFinishFetchesIntoTheDownloadDirectoryAndEndsTheServer)
{
    std::filesystem::create_directories("host");
    make_file("host/wanted.txt", "wanted\n");
    std::filesystem::create_directory("downloads");
    setenv("DOWNLOAD_DIR", (here_ + "/downloads").c_str(), 1);
    host_runs("-x");
    Hwnd dialog = kNoWindow;
    choose(IDM_KERMIT_GET, [&](HeadlessDialog& d) {
        dialog = d.window;
        headless_type(d.window, kFileName, "wanted.txt");
        start_and_look(d.window);
    });
    expect_complete(dialog);
    EXPECT_EQ(file_text("downloads/wanted.txt"), "wanted\n");
    // The server has finished: the command on the line has ended.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The process may end a little after the result box, so the carrier is polled every 20 ms for
    // up to 20 seconds. The check after the loop decides, whichever way the loop ended.
    while (com_carrier() != 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(com_carrier(), 0);
}

// The counterpart of the test without a server: the same menu item, but with a Kermit server (-x)
// to answer, ends in the Complete box, again owned by the terminal window.
TEST_F(TransferDialogKermitTest, FinishFromTheMenuEndsTheServer)
{
    host_runs("-x");
    ws_send_msg(client_, WM_COMMAND, MParam(IDM_KERMIT_FINISH), CMDSRC_MENU);
    EXPECT_EQ(boxes(), (Names{"ZEM: File Transfer Complete"}));
    EXPECT_EQ(headless_ws.boxes[0].owner, client_);
}

}  // namespace
}  // namespace zem::test
