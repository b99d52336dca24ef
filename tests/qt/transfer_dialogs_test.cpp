// The Transfer menu in the window: the file selector and the Kermit, XMODEM
// and ZMODEM dialogs as the user meets them, operated with the mouse, with
// C-Kermit or lrzsz at the far end of the line.
#include <stdlib.h>

#include <QMessageBox>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_user.h"
#include "support/scratch_dir.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialogs.h"

namespace zem::qt_test {
namespace {

// The ids handed to choose() to pick a Transfer menu item; the table tests also compare a case's
// item with them to find the steps that only one protocol needs.
constexpr int kKermitSend = 5010, kKermitReceive = 5020, kKermitGet = 5030;
constexpr int kXmodemSend = 5050, kXmodemReceive = 5060, kZmodemSend = 5090, kZmodemReceive = 5100;

// The ground shared by the tests. The terminal works in the scratch directory and the far end in
// its "host" subdirectory, so a file can keep its name on both sides without one copy overwriting
// the other. Message boxes are answered and noted as they come up, so a test reads boxes_ only
// after choose() or its own loop has ended.
class TransferDialogsTest : public MenuDialogTest {
protected:
    void SetUp() override
    {
        MenuDialogTest::SetUp();
        // A DOWNLOAD_DIR inherited from the environment would change what the receive dialogs open
        // with and where files land.
        unsetenv("DOWNLOAD_DIR");
        std::filesystem::create_directory("host");
    }
    void TearDown() override
    {
        MenuDialogTest::TearDown();
        // The environment belongs to the process, so a value left by one test would reach the
        // next.
        unsetenv("DOWNLOAD_DIR");
    }
    // C-Kermit, run in "host" with the options, is at the far end.
    void host_runs(const std::string& options)
    {
        // The quotes keep a directory with spaces in one piece for the shell. -Y keeps the user's
        // own Kermit start-up file out of the test. The spec must be set before com_open() reads
        // it.
        com.device_specs[0] = "exec:cd '" + scratch_.dir() + "/host' && kermit -Y -q " + options;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(com_open(terminal_window.client), 1);
    }
    // The user clicks the list item with the text.
    static void click_item(const ShownDialog& d, int id, const std::string& text)
    {
        // The cast gives null both for a missing control and for one that is not a list.
        auto* list = qobject_cast<QListWidget*>(d.widget(id));
        ASSERT_NE(list, nullptr) << id;
        const QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        // No match and a double match both fail here, before found[0] is used.
        ASSERT_EQ(found.size(), 1) << text;
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport; sent to
        // the list itself it would be off by the frame.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        d.settle();
    }
    // The texts from top to bottom. A missing list gives an empty vector, which then fails the
    // comparison with the expected items instead of crashing.
    static std::vector<std::string> items(const ShownDialog& d, int id)
    {
        std::vector<std::string> out;
        auto* list = qobject_cast<QListWidget*>(d.widget(id));
        for (int i = 0; list && i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }

    test::ScratchDir scratch_;
    // Declared before answer_boxes_, which writes to it, and so destroyed after it.
    std::vector<std::string> boxes_;  // "title: text" of each box, answered OK
    const WhenShown<QMessageBox> answer_boxes_{[this](QMessageBox& box) {
        // Null for a box without OK, such as a Yes/No question; that box is left for the test's
        // own watcher.
        if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
            // Noted before the click, while the box is certain to be there.
            boxes_.push_back(box.windowTitle().toStdString() + ": " + box.text().toStdString());
            ok->click();
        }
    }};
};

// A transfer dialog with the caption: the labels and buttons given, the
// field labels, the empty progress fields, Start and Cancel.
DialogLook protocol_look(const char* caption, std::vector<std::string> labels, std::vector<IdText> buttons)
{
    // The vectors come by value and are extended in place, the caller's entries first. Kermit
    // send, for example, ends up with its title, "% Comp:", "", "Transfer Mode:" and then these
    // six: ten labels.
    labels.insert(labels.end(), {"File Name:", "Bytes:", "Message:", "", "", ""});
    buttons.insert(buttons.end(), {{1, "Start"}, {2, "Cancel"}});
    return {caption, labels, buttons};
}

// The Kermit form of protocol_look(): it adds the mode label and its two buttons. Field 2103 is
// left to the caller, as only receive and get have it.
DialogLook transfer_look(std::vector<std::string> labels, std::vector<IdText> buttons)
{
    labels.push_back("Transfer Mode:");
    buttons.insert(buttons.end(), {{2111, "Text"}, {2112, "Binary"}});
    return protocol_look("Kermit", labels, buttons);
}

// One menu choice brings up two dialogs in turn, the selector and then the transfer dialog, and
// the same callback serves both.
TEST_F(TransferDialogsTest, SendChoosesFilesInTheSelectorAndSendsThem)
{
    std::filesystem::create_directory("sub");
    // The length is given because the data starts with a NUL, which would otherwise end the string
    // at once.
    test::make_file("sub/chosen.bin", std::string("\0\x01\xff\r\n", 5));
    test::make_file("left.txt", "not sent");
    host_runs("-i -r");
    const std::string here = scratch_.dir();
    int shown = 0;
    choose(kKermitSend, [&](const ShownDialog& d) {
        // The count tells the dialogs apart: 1 is the selector, 2 the transfer dialog.
        if (++shown == 1) {
            expect_look(d, {"Select Files",
                            {here, "Directories:", "Files:", "Mask:"},
                            {{2003, "*.*"}, {2006, "Add"}, {2007, "View"}, {1, "Ok"}, {2, "Cancel"}}});
            expect_tidy(d);
            EXPECT_EQ(items(d, 2004), (std::vector<std::string>{".", "..", "host", "sub"}));
            EXPECT_EQ(items(d, 2005), (std::vector<std::string>{"left.txt"}));
            click_item(d, 2004, "sub");
            // With a directory selected, View enters it, and the path in 2001 follows.
            d.click(2007);
            d.settle();
            EXPECT_EQ(d.text(2001), here + "/sub");
            click_item(d, 2005, "chosen.bin");
            d.click(2006);
            d.settle();
            // Add puts the full path in the list, so the choice does not depend on the directory
            // shown later.
            EXPECT_EQ(items(d, 2008), (std::vector<std::string>{here + "/sub/chosen.bin"}));
            d.click(DID_OK);
            return;
        }
        expect_look(d, transfer_look({"File Transfer from PC to Host", "% Comp:", ""}, {{2115, "Finish"}}));
        expect_tidy(d);
        EXPECT_EQ(d.checked_buttons(), (std::vector<int>{2112}));
        d.click(2112);
        d.click(DID_OK);
    });
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"ZEM: File Transfer Complete"}));
    EXPECT_EQ(test::file_text("host/chosen.bin"), std::string("\0\x01\xff\r\n", 5));
}

TEST_F(TransferDialogsTest, ReceiveAndGetStoreWhereTheDialogSays)
{
    test::make_file("host/sent.txt", "sent\n");
    test::make_file("host/asked.txt", "asked\n");
    std::filesystem::create_directory("downloads");
    const std::string here = scratch_.dir();
    // The field means different things: for receive it is the directory to store in, for get the
    // name of the file to ask the host for. Get therefore relies on DOWNLOAD_DIR for the place.
    const struct {
        int item;
        const char* kermit;
        std::vector<std::string> labels;
        std::vector<IdText> buttons;
        std::vector<int> checked;
        std::string field;  // what the field opens with
        std::string typed;
        std::string stored;
    } cases[] = {
        {kKermitReceive, "-i -s sent.txt", {"File Transfer from Host to PC", "% Comp:", ""}, {}, {2112}, here,
         here + "/downloads", "downloads/sent.txt"},
        {kKermitGet, "-i -x", {"File Transfer from Host to PC", "% Comp:", ""}, {{2115, "Finish"}}, {2112, 2115}, "",
         "asked.txt", "downloads/asked.txt"},
    };
    setenv("DOWNLOAD_DIR", (here + "/downloads").c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // boxes_ grows over the whole test; without this the second case would see two boxes.
        boxes_.clear();
        host_runs(c.kermit);
        if (c.item == kKermitReceive)
            unsetenv("DOWNLOAD_DIR");  // the field then opens with the current directory
        choose(c.item, [&](const ShownDialog& d) {
            DialogLook look = transfer_look(c.labels, c.buttons);
            // Added here because its text differs: the current directory for receive, empty for
            // get.
            look.items.push_back({2103, c.field});
            expect_look(d, look);
            expect_tidy(d);
            EXPECT_EQ(d.checked_buttons(), c.checked);
            d.click(2112);
            d.type(2103, c.typed);
            d.click(DID_OK);
        });
        EXPECT_EQ(boxes_, (std::vector<std::string>{"ZEM: File Transfer Complete"}));
        EXPECT_EQ(test::file_text(c.stored), c.item == kKermitReceive ? "sent\n" : "asked\n");
        // The next case opens the port again with another Kermit behind it.
        com_close();
        // Puts back what the receive case removed, since get needs it.
        setenv("DOWNLOAD_DIR", (here + "/downloads").c_str(), 1);
    }
}

TEST_F(TransferDialogsTest, AClickInTheDialogStopsTheTransferWithoutABox)
{
    // 8 MiB, enough that the transfer is still running when the click arrives.
    test::make_file("host/big.bin", std::string(8 << 20, 'b'));
    host_runs("-i -s big.bin");
    choose(kKermitReceive, [](const ShownDialog& d) {
        d.click(DID_OK);
        // The user clicks on the dialog itself, away from its controls, as
        // the transfer has begun.
        QTimer::singleShot(0, d.window, [w = QPointer<TemplateDialog>(d.window)] {
            // The pointer turns null if the dialog has gone before the timer fires.
            if (w)
                QTest::mouseClick(w.data(), Qt::LeftButton, {}, QPoint(2, 2));
        });
    });
    EXPECT_TRUE(boxes_.empty());
    // With no box to show it, the result is the only trace of the stop.
    EXPECT_EQ(transfer_dialogs.transfer_result, -1);
}

TEST_F(TransferDialogsTest, XmodemAndZmodemDialogsMoveAFileEachWay)
{
    const std::string here = scratch_.dir();
    // 6 + 1018 = 1024 bytes. XMODEM fills up a short last block, so only a whole number of blocks
    // comes back byte for byte; 1024 also makes eight blocks of 128. 0x11 and 0x13 are XON and
    // XOFF, which software flow control would swallow.
    const std::string data = std::string("\0\x11\x13\xff\r\n", 6) + std::string(1018, 'z');  // one 1K block
    std::filesystem::create_directory("downloads");
    const std::string send_title = "File Transfer from PC to Host", receive_title = "File Transfer from Host to PC";
    // One row for each protocol and direction: the program at the far end, how the dialog must
    // open, what the user changes, and where the file must turn up.
    const struct {
        int item;
        const char* host;
        DialogLook look;
        std::vector<int> checked;
        int mode_click;  // 0: none
        std::string typed;  // into the field, when not empty
        std::string got;
    } cases[] = {
        {kXmodemSend, "rx -q -c got.bin",
         protocol_look("Xmodem", {send_title, "% Comp:", "", "Block Size:"}, {{2111, "Small"}, {2112, "Large"}}),
         {2111}, 2112, here + "/data.bin", "host/got.bin"},
        {kXmodemReceive, "sx -q data.bin",
         protocol_look("Xmodem", {receive_title, "Error-checking:"}, {{2111, "Checksum"}, {2112, "CRC"}, {2103, here}}),
         {2111}, 2112, here + "/downloads/got.bin", "downloads/got.bin"},
        {kZmodemSend, "rz -q", protocol_look("Zmodem", {send_title, "% Comp:", ""}, {{2103, ""}}), {}, 0, "",
         "host/data.bin"},
        {kZmodemReceive, "sz -q data.bin",
         protocol_look("Zmodem", {receive_title, "Transfer Mode:"},
                       {{2111, "Text"}, {2112, "Binary"}, {2103, here + "/downloads"}}),
         {2112}, 0, "", "downloads/data.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        boxes_.clear();
        // A fresh directory, so that a file left by the case before cannot pass for this one's
        // result.
        std::filesystem::remove_all("host");
        std::filesystem::create_directory("host");
        const bool sending = c.item == kXmodemSend || c.item == kZmodemSend;
        test::make_file(sending ? "data.bin" : "host/data.bin", data);
        // Only this case opens with the download directory; XMODEM receive runs without the
        // variable and shows the current one.
        if (c.item == kZmodemReceive)
            setenv("DOWNLOAD_DIR", (here + "/downloads").c_str(), 1);
        test::PeerLine peer;
        ASSERT_TRUE(peer.start(here + "/host", c.host));
        ASSERT_EQ(com_open(terminal_window.client), 1);
        choose(c.item, [&](const ShownDialog& d) {
            // ZMODEM send goes through the selector first, recognised by its caption. XMODEM send
            // has its path typed into the dialog instead.
            if (c.item == kZmodemSend && ws_query_window_text(d.handle) == "Select Files") {
                click_item(d, 2005, "data.bin");
                d.click(2006);
                d.settle();
                d.click(DID_OK);
                return;
            }
            expect_look(d, c.look);
            expect_tidy(d);
            EXPECT_EQ(d.checked_buttons(), c.checked);
            if (c.mode_click)
                d.click(c.mode_click);
            // Left alone for ZMODEM receive, so the directory the field opened with is the one
            // used.
            if (!c.typed.empty())
                d.type(2103, c.typed);
            d.click(DID_OK);
        });
        EXPECT_EQ(boxes_, (std::vector<std::string>{"ZEM: File Transfer Complete"}));
        // Compared inside EXPECT_TRUE so that a failure prints the size and not a kilobyte of
        // binary data.
        EXPECT_TRUE(test::file_text(c.got) == data) << test::file_text(c.got).size();
        // The far end must also be satisfied: its program has to end with status 0.
        EXPECT_EQ(peer.finish(), 0) << peer.log();
        // Removing a file that is not there is no error, so this serves the receiving cases too.
        std::filesystem::remove("data.bin");
        unsetenv("DOWNLOAD_DIR");
    }
}

// No port is opened here: the question comes up and is answered No without a line.
TEST_F(TransferDialogsTest, XmodemReceiveAsksBeforeItReplacesAFile)
{
    test::make_file("kept.bin", "precious");
    std::vector<std::string> asked;
    const WhenShown<QMessageBox> answer_no{[&asked](QMessageBox& box) {
        // A box without No is left to answer_boxes_, which in turn passes over boxes without OK,
        // so the two watchers do not compete for this question.
        if (!box.button(QMessageBox::No))
            return;
        asked.push_back(box.windowTitle().toStdString() + ": " + box.text().toStdString());
        box.button(QMessageBox::No)->click();
    }};
    choose(kXmodemReceive, [](const ShownDialog& d) {
        d.type(2103, "kept.bin");
        d.click(DID_OK);
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"Xmodem: OK to Overwrite Existing File?"}));
    EXPECT_EQ(test::file_text("kept.bin"), "precious");
}

// Nothing is chosen from the menu: the bytes from the sender must bring up the dialog and carry
// the transfer through.
TEST_F(TransferDialogsTest, AZmodemSenderAtTheHostStartsTheReceiveByItself)
{
    const std::string here = scratch_.dir();
    std::filesystem::create_directory("downloads");
    setenv("DOWNLOAD_DIR", (here + "/downloads").c_str(), 1);
    test::make_file("host/data.bin", std::string("\0\x11\x13\xff", 4));
    test::PeerLine peer;
    // "read wait" keeps the shell alive after sz ends, so the line does not drop before the
    // receive has been reported.
    ASSERT_TRUE(peer.start(here + "/host", "sz -q data.bin; read wait"));
    ASSERT_EQ(com_open(terminal_window.client), 1);
    std::vector<std::string> dialogs;
    // Only takes notes and clicks nothing, so the transfer cannot owe its start to the test.
    const WhenShown<TemplateDialog> look{[&dialogs](TemplateDialog& window) {
        dialogs.push_back(window.windowTitle().toStdString() + ": " +
                          ws_backend::item_text(window.dialog(), 2101));
    }};
    // The main loop, as the window runs it, until the box says how it went.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // answer_boxes_ fills boxes_ from inside the dispatch, which ends the loop. The time limit is
    // tested between messages.
    while (boxes_.empty() && std::chrono::steady_clock::now() < give_up) {
        QueuedMessage m;
        ASSERT_TRUE(ws_get_msg(m));
        ws_dispatch_msg(m);
    }
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Zmodem: File Transfer from Host to PC"}));
    EXPECT_EQ(boxes_, (std::vector<std::string>{"ZEM: File Transfer Complete"}));
    EXPECT_EQ(test::file_text("downloads/data.bin"), std::string("\0\x11\x13\xff", 4));
}

}  // namespace
}  // namespace zem::qt_test
