// Dialogs built from every template, operated as the user does, and the
// controls a template can hold.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "qt_fixture.h"
#include "resources/resources.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/template_dialog.h"
#include "shell/ws_backend.h"

namespace zem::qt_test {
namespace {

// Added to the command id when the dialog is dismissed, so a result of 101 shows that the
// WM_COMMAND branch ran for id 1.
constexpr int kResultBase = 100;
const char* const kInitText = "set by init";

// What the dialog procedure saw, and what the user does once it is up.
struct DialogRun {
    // Must be set before the dialog opens, since the procedure reads its control list during
    // WM_INITDLG. It is not owned, so the template has to outlive the run.
    const DialogTemplate* dialog_template = nullptr;
    Hwnd dialog = kNoWindow;
    // One text for each entry field, in template order, read while the dialog is still up.
    std::vector<std::string> entries_at_command;
    // Required: the timer started in WM_INITDLG calls it without a check, while init may stay
    // empty.
    std::function<void()> user;
    std::function<void(Hwnd)> init;
};
// Global because the dialog procedure is a plain function and has no other way to reach the data
// of the running test.
DialogRun run;

MResult test_dialog_proc(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2)
{
    switch (msg) {
    case WM_INITDLG:
        run.dialog = dialog;
        for (const ControlTemplate& c : run.dialog_template->controls)
            if (c.kind == ControlKind::entry)
                ws_set_dlg_item_text(dialog, c.id, kInitText);
        // Runs after the entry fields are filled, so a test can replace the standard text or set a
        // limit and the focus.
        if (run.init)
            run.init(dialog);
        // A zero timer fires only when control is back in the event loop, so the user's actions
        // start after WM_INITDLG has returned and not in the middle of it.
        QTimer::singleShot(0, [] { run.user(); });
        return 0;
    case WM_COMMAND:
        // The fields are read before ws_dismiss_dlg ends the dialog, because the tests look at the
        // texts only after ws_dlg_box has returned.
        for (const ControlTemplate& c : run.dialog_template->controls) {
            if (c.kind != ControlKind::entry)
                continue;
            char text[256];
            ws_query_dlg_item_text(dialog, c.id, text, sizeof text);
            run.entries_at_command.push_back(text);
        }
        // The low half of mp1 holds the id of the command, which becomes the result of ws_dlg_box.
        ws_dismiss_dlg(dialog, kResultBase + short1(mp1));
        return 0;
    default:
        return ws_def_dlg_proc(dialog, msg, mp1, mp2);
    }
}

QWidget* widget_of(int id)
{
    // Works only while run.dialog names an open dialog. An id the dialog does not have gives null.
    const DialogControl* c = template_dialog(run.dialog)->control(id);
    return c ? c->widget : nullptr;
}

// Where the keyboard is: the dialog's focus control, or the dialog.
QWidget* key_target()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : template_dialog(run.dialog);
}

class DialogTest : public QtWsTest {
protected:
    void SetUp() override
    {
        QtWsTest::SetUp();
        // Drops the callbacks of an earlier test, which may hold references to its local
        // variables.
        run = {};
        client_ = create_window(recording_proc);
    }

    int open(const DialogTemplate& t, std::function<void()> user)
    {
        // Starts from an empty run, so texts recorded for the previous button cannot be mistaken
        // for this one's. That also clears init, so a test that needs an init callback fills run
        // itself and calls ws_dlg_box directly.
        run = {};
        run.dialog_template = &t;
        run.user = std::move(user);
        return ws_dlg_box(client_, t.id, test_dialog_proc);
    }

    Hwnd client_ = kNoWindow;
};

int default_button_id(const DialogTemplate& t)
{
    for (const ControlTemplate& c : t.controls)
        if (c.kind == ControlKind::default_button)
            return c.id;
    // The caller skips the Return key check for a template without a default button.
    return kNoId;
}

TEST_F(DialogTest, EveryTemplateAnswersItsButtonsAndKeys)
{
    for (const DialogTemplate& t : dialog_templates()) {
        SCOPED_TRACE(t.id);
        for (const ControlTemplate& c : t.controls) {
            if (c.kind != ControlKind::push_button && c.kind != ControlKind::default_button)
                continue;
            const int id = c.id;
            // Each button needs a freshly opened dialog because its click dismisses the one it is
            // in. The id is captured by value, since the lambda runs later from the timer.
            EXPECT_EQ(open(t, [id] { QTest::mouseClick(widget_of(id), Qt::LeftButton); }), kResultBase + id);
            // No field was edited, so each must still hold what WM_INITDLG put there.
            for (const std::string& text : run.entries_at_command)
                EXPECT_EQ(text, kInitText);
        }
        if (default_button_id(t) != kNoId) {
            EXPECT_EQ(open(t, [] { QTest::keyClick(key_target(), Qt::Key_Return); }),
                      kResultBase + default_button_id(t));
        }
        // Escape and closing the window must both arrive as a DID_CANCEL command, for every
        // template.
        EXPECT_EQ(open(t, [] { QTest::keyClick(key_target(), Qt::Key_Escape); }), kResultBase + DID_CANCEL);
        EXPECT_EQ(open(t, [] { template_dialog(run.dialog)->close(); }), kResultBase + DID_CANCEL);
    }
}

TEST_F(DialogTest, EntryFieldHoldsItsLimit)
{
    const DialogTemplate& capture = *find_dialog_template(250);
    run = {};
    run.dialog_template = &capture;
    // The limit is set after the procedure has already filled the field, so the user step clears
    // it before typing.
    run.init = [](Hwnd dialog) {
        ws_set_text_limit(dialog, 2303, 5);
        ws_set_focus(dialog, 2303);
    };
    run.user = [] {
        QLineEdit* edit = qobject_cast<QLineEdit*>(widget_of(2303));
        edit->clear();
        // Qt reports a focus widget only for an active window, so the focus check has to wait for
        // activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(template_dialog(run.dialog)));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // Eight characters are typed against a limit of 5, so "fgh" must be refused and "abcde" is
        // left.
        QTest::keyClicks(edit, "abcdefgh");
        QTest::keyClick(edit, Qt::Key_Return);
    };
    EXPECT_EQ(ws_dlg_box(client_, 250, test_dialog_proc), kResultBase + DID_OK);
    EXPECT_EQ(run.entries_at_command, std::vector<std::string>{"abcde"});

    // Without a limit set, a field takes the default of 32.
    const std::string long_text(40, 'x');
    run = {};
    run.dialog_template = &capture;
    // Here the program sets the text and nobody types it, so the 40 characters show that the limit
    // also cuts text set by a call. The reference to long_text stays valid because ws_dlg_box
    // returns before the local goes away.
    run.init = [&long_text](Hwnd dialog) { ws_set_dlg_item_text(dialog, 2303, long_text.c_str()); };
    run.user = [] { QTest::keyClick(key_target(), Qt::Key_Return); };
    ws_dlg_box(client_, 250, test_dialog_proc);
    EXPECT_EQ(run.entries_at_command, std::vector<std::string>{std::string(kDefaultTextLimit, 'x')});
}

// Controls no template of the program holds yet, in a dialog that posts to
// the test's client window.
using enum ControlKind;
// A trailing true starts a new radio group: 11 and 12 form the first one, 13 and 14 the second.
// The ids are the ones the tests below use.
const ControlTemplate kControls[] = {
    {group_box, kNoId, "~Parity", 4, 4, 80, 60},
    {radio_button, 11, "~None", 8, 12, 60, 10, true},
    {radio_button, 12, "~Odd", 8, 24, 60, 10},
    {radio_button, 13, "~Seven", 100, 12, 60, 10, true},
    {radio_button, 14, "~Eight", 100, 24, 60, 10},
    {check_box, 20, "~Wrap", 8, 70, 60, 10},
    {list_box, 30, "", 100, 40, 80, 40},
    {entry, 40, "", 8, 90, 80, 12},
    {text, 50, "Name:", 100, 90, 60, 10},
    {default_button, 1, "Ok", 8, 110, 40, 14},
};
const DialogTemplate kControlsTemplate = {900, "Controls", 200, 130, kControls};

class DialogControlsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Goes straight to the backend and uses the client's handle as the dialog's handle, so
        // what the controls report lands in the client's queue and no dialog procedure runs.
        ws_backend::create_dialog(client_, kNoWindow, kControlsTemplate);
        ws_backend::show_dialog(client_);
        dialog_ = template_dialog(client_);
        ASSERT_NE(dialog_, nullptr);
        // Discards the messages caused by creating and showing the dialog, so the tests count only
        // those they cause themselves.
        take_queue();
    }
    void TearDown() override
    {
        ws_backend::destroy_dialog(client_);
        DialogTest::TearDown();
    }

    // The id must be one from kControls, because the lookup result is used without a check.
    QWidget* widget(int id) const { return dialog_->control(id)->widget; }
    bool checked(int id) const { return ws_backend::button_checked(client_, id); }
    std::vector<std::uint32_t> posted(std::uint32_t msg)
    {
        // Takes the whole queue, so messages of other kinds are dropped and a second call sees
        // only what was posted since.
        std::vector<std::uint32_t> out;
        for (const QueuedMessage& m : take_queue())
            if (m.msg == msg)
                out.push_back(m.mp1);
        return out;
    }

    TemplateDialog* dialog_ = nullptr;
};

TEST_F(DialogControlsTest, RadioButtonsAreExclusiveWithinTheirGroup)
{
    ws_backend::check_button(client_, 11, true);
    ws_backend::check_button(client_, 13, true);
    // Checking 12 must clear 11, its neighbour, but leave 13 alone because that is in the other
    // group.
    ws_backend::check_button(client_, 12, true);
    EXPECT_FALSE(checked(11));
    EXPECT_TRUE(checked(12));
    EXPECT_TRUE(checked(13));
    // The program can clear the checked button without checking another one in its place.
    ws_backend::check_button(client_, 12, false);
    EXPECT_FALSE(checked(12));

    QTest::mouseClick(widget(14), Qt::LeftButton);
    EXPECT_TRUE(checked(14));
    EXPECT_FALSE(checked(13));
    QTest::mouseClick(widget(20), Qt::LeftButton);
    EXPECT_TRUE(checked(20));
    // Only the two mouse clicks are reported. The check_button calls above are in the same stretch
    // of the queue and must have posted nothing.
    EXPECT_EQ(posted(WM_CONTROL), (std::vector<std::uint32_t>{make_param(14, BN_CLICKED), make_param(20, BN_CLICKED)}));
    EXPECT_EQ(ws_backend::item_text(client_, 14), "Eight");
}

TEST_F(DialogControlsTest, ListBoxSelectsAndEnters)
{
    ws_backend::lb_insert(client_, 30, 0, "zebra");
    // Also inserted at index 0, so it pushes "zebra" down to index 1. Inserting selects nothing.
    ws_backend::lb_insert(client_, 30, 0, "änder");
    EXPECT_EQ(ws_backend::lb_count(client_, 30), 2);
    EXPECT_EQ(ws_backend::lb_item_text(client_, 30, 0), "änder");
    EXPECT_EQ(ws_backend::lb_selection(client_, 30), LIT_NONE);
    ws_backend::lb_select(client_, 30, 1);
    EXPECT_EQ(ws_backend::lb_selection(client_, 30), 1);
    // Unlike check_button, a selection made by the program is reported.
    EXPECT_EQ(posted(WM_CONTROL), std::vector<std::uint32_t>{make_param(30, LN_SELECT)});

    // Enter in the list is the list's, not the default button's.
    widget(30)->setFocus();
    // A key click is a press and a release. The list turns the press into LN_ENTER, and the
    // release goes on to the dialog as WM_CHAR.
    QTest::keyClick(widget(30), Qt::Key_Return);
    std::vector<std::uint32_t> entered;
    for (const QueuedMessage& m : take_queue()) {
        if (m.msg == WM_CONTROL)
            entered.push_back(m.mp1);
        if (m.msg == WM_CHAR) {
            EXPECT_TRUE(key_event(m.mp1, m.mp2).flags & KC_KEYUP);  // only the release is the dialog's
        }
    }
    EXPECT_EQ(entered, std::vector<std::uint32_t>{make_param(30, LN_ENTER)});

    // The remaining item moves up from index 1 to 0.
    ws_backend::lb_delete_item(client_, 30, 0);
    EXPECT_EQ(ws_backend::lb_item_text(client_, 30, 0), "zebra");
    ws_backend::lb_delete_all(client_, 30);
    EXPECT_EQ(ws_backend::lb_count(client_, 30), 0);
}

TEST_F(DialogControlsTest, KeysTheControlsLeaveReachTheDialog)
{
    widget(40)->setFocus();
    QTest::keyClicks(widget(40), "ab");
    // Only a press, so exactly one WM_CHAR is expected.
    QTest::keyPress(widget(40), Qt::Key_Escape);
    // Lands on the dialog itself and not on a control. The button's release adds no message to the
    // expected list.
    QTest::mouseClick(dialog_, Qt::LeftButton, {}, QPoint(2, 2));
    std::vector<std::uint32_t> msgs;
    KeyEvent escape;
    for (const QueuedMessage& m : take_queue()) {
        msgs.push_back(m.msg);
        if (m.msg == WM_CHAR)
            escape = key_event(m.mp1, m.mp2);
    }
    // Typing changes the field (EN_CHANGE twice); Escape and the click go to the dialog.
    EXPECT_EQ(msgs, (std::vector<std::uint32_t>{WM_CONTROL, WM_CONTROL, WM_CHAR, WM_BUTTON1DOWN}));
    EXPECT_EQ(escape.vk, VK_ESC);
    EXPECT_EQ(ws_backend::item_text(client_, 40), "ab");
}

TEST_F(DialogControlsTest, TextsAreUtf8)
{
    ws_backend::set_item_text(client_, 40, "Grüße");
    // The ampersand and the tag-like part must come back as plain text, not be taken for a
    // shortcut mark or for markup.
    ws_backend::set_item_text(client_, 50, "R&D <b>");
    EXPECT_EQ(ws_backend::item_text(client_, 40), "Grüße");
    EXPECT_EQ(ws_backend::item_text(client_, 50), "R&D <b>");
    ws_backend::enable_item(client_, 1, false);
    EXPECT_FALSE(widget(1)->isEnabled());
}

}  // namespace
}  // namespace zem::qt_test
