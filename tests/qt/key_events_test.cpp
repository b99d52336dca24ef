// Real Qt key events sent to the terminal view come out as the key messages
// of the PC keyboard.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "qt_fixture.h"
#include "shell/qt/frame_window.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/terminal_view.h"

namespace zem::qt_test {
namespace {

// Sends Qt key and input method events straight to the terminal view and checks the messages it
// posts to its client window. The first test walks a table that pairs one Qt event with the
// message expected from it, or with none. The second covers text that comes without a key, from an
// input method. Both create a client, get its view and empty the queue before sending, then unpack
// the two message parameters with key_event to compare the fields.
constexpr std::uint16_t SC = KC_SCANCODE;
constexpr std::uint16_t VK = KC_VIRTUALKEY;
constexpr std::uint16_t CH = KC_CHAR;

// The fields up to auto_repeat build the Qt event; those from msg on are what must come out. With
// msg at 0 the fields after it are not looked at.
struct KeyCase {
    const char* what;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;  // UTF-8
    bool auto_repeat;
    std::uint32_t msg;  // 0: nothing posted
    // Compared as a whole, so a flag too many fails like a missing one. KC_CHAR, KC_VIRTUALKEY and
    // KC_SCANCODE tell which of ch, vk and scan are filled; in the table a field whose flag is
    // absent is 0.
    std::uint16_t flags;
    // One 16-bit unit: the euro sign fits as 0x20AC, while U+1F600 does not and must arrive as a
    // single 0xFFFD.
    std::uint16_t ch;
    std::uint16_t vk;
    std::uint8_t scan;
};

constexpr auto P = QEvent::KeyPress;
constexpr auto R = QEvent::KeyRelease;
constexpr auto KP = Qt::KeypadModifier;
constexpr auto SH = Qt::ShiftModifier;
constexpr auto CT = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers NO = Qt::NoModifier;

// The keypad modifier decides between keys that Qt otherwise reports alike: '-' with it carries
// scan code 0x4A, without it only the character. Keypad 8 keeps VK_UP and 0x48 in both Num Lock
// states, and gains KC_CHAR with '8' when Num Lock is on. With Ctrl the character is the plain
// one, so the text "\x01" must give 'a'. A held letter repeats as further presses, but the release
// that Qt reports during the repeat posts nothing.
const KeyCase kCases[] = {
    {"letter", P, Qt::Key_A, NO, "a", false, WM_CHAR, CH, 'a', 0, 0},
    {"shifted letter", P, Qt::Key_A, SH, "A", false, WM_CHAR, CH | KC_SHIFT, 'A', 0, 0},
    {"ctrl+a is the letter", P, Qt::Key_A, CT, "\x01", false, WM_CHAR, CH | KC_CTRL, 'a', 0, 0},
    {"ctrl+[", P, Qt::Key_BracketLeft, CT, "\x1b", false, WM_CHAR, CH | KC_CTRL, '[', 0, 0},
    {"ctrl+@", P, Qt::Key_At, CT | SH, "", false, WM_CHAR, CH | KC_CTRL | KC_SHIFT, '@', 0, 0},
    {"e acute as Unicode", P, Qt::Key_Eacute, NO, "é", false, WM_CHAR, CH, 0xE9, 0, 0},
    {"euro as Unicode", P, Qt::Key_unknown, NO, "€", false, WM_CHAR, CH, 0x20AC, 0, 0},
    {"beyond 16 bits", P, Qt::Key_unknown, NO, "\U0001F600", false, WM_CHAR, CH, 0xFFFD, 0, 0},
    {"up", P, Qt::Key_Up, NO, "", false, WM_CHAR, VK | SC, 0, VK_UP, 0x48},
    {"shift+up", P, Qt::Key_Up, SH, "", false, WM_CHAR, VK | SC | KC_SHIFT, 0, VK_UP, 0x48},
    {"keypad 8, Num Lock off", P, Qt::Key_Up, KP, "", false, WM_CHAR, VK | SC, 0, VK_UP, 0x48},
    {"keypad 8, Num Lock on", P, Qt::Key_8, KP, "8", false, WM_CHAR, CH | VK | SC, '8', VK_UP, 0x48},
    {"keypad 5, Num Lock off", P, Qt::Key_Clear, KP, "", false, WM_CHAR, SC, 0, 0, 0x4C},
    {"keypad 5, Num Lock on", P, Qt::Key_5, KP, "5", false, WM_CHAR, CH | SC, '5', 0, 0x4C},
    {"keypad period, Num Lock off", P, Qt::Key_Delete, KP, "", false, WM_CHAR, VK | SC, 0, VK_DELETE, 0x53},
    {"keypad period, Num Lock on", P, Qt::Key_Period, KP, ".", false, WM_CHAR, CH | VK | SC, '.', VK_DELETE, 0x53},
    {"delete", P, Qt::Key_Delete, NO, "\x7f", false, WM_CHAR, VK | SC, 0, VK_DELETE, 0x53},
    {"keypad minus", P, Qt::Key_Minus, KP, "-", false, WM_CHAR, CH | SC, '-', 0, 0x4A},
    {"main minus", P, Qt::Key_Minus, NO, "-", false, WM_CHAR, CH, '-', 0, 0},
    {"keypad plus", P, Qt::Key_Plus, KP, "+", false, WM_CHAR, CH | SC, '+', 0, 0x4E},
    {"keypad enter", P, Qt::Key_Enter, KP, "\r", false, WM_CHAR, CH | VK | SC, 13, VK_ENTER, 0x1C},
    {"main enter", P, Qt::Key_Return, NO, "\r", false, WM_CHAR, CH | VK | SC, 13, VK_NEWLINE, 0x1C},
    {"keypad star is a character", P, Qt::Key_Asterisk, KP, "*", false, WM_CHAR, CH, '*', 0, 0},
    {"scroll lock", P, Qt::Key_ScrollLock, NO, "", false, WM_CHAR, VK | SC, 0, VK_SCRLLOCK, 0x46},
    {"held scroll lock does not repeat", P, Qt::Key_ScrollLock, NO, "", true, 0, 0, 0, 0, 0},
    {"scroll lock released", R, Qt::Key_ScrollLock, NO, "", false, WM_CHAR, VK | SC | KC_KEYUP, 0, VK_SCRLLOCK, 0x46},
    {"F1 asks for help", P, Qt::Key_F1, NO, "", false, WM_HELP, VK | SC, 0, VK_F1, 0x3B},
    {"F1 released", R, Qt::Key_F1, NO, "", false, WM_CHAR, VK | SC | KC_KEYUP, 0, VK_F1, 0x3B},
    {"F11", P, Qt::Key_F11, NO, "", false, WM_CHAR, VK | SC, 0, VK_F1 + 10, 0x57},
    {"tab", P, Qt::Key_Tab, NO, "\t", false, WM_CHAR, CH | VK | SC, 9, VK_TAB, 0x0F},
    {"shift+tab", P, Qt::Key_Backtab, SH, "", false, WM_CHAR, VK | SC | KC_SHIFT, 0, VK_BACKTAB, 0x0F},
    {"escape", P, Qt::Key_Escape, NO, "\x1b", false, WM_CHAR, CH | VK | SC, 27, VK_ESC, 0x01},
    {"backspace", P, Qt::Key_Backspace, NO, "\b", false, WM_CHAR, CH | VK | SC, 8, VK_BACKSPACE, 0x0E},
    {"space", P, Qt::Key_Space, NO, " ", false, WM_CHAR, CH | VK | SC, 32, VK_SPACE, 0x39},
    {"held key repeats one at a time", P, Qt::Key_B, NO, "b", true, WM_CHAR, CH, 'b', 0, 0},
    {"repeat's release is no release", R, Qt::Key_B, NO, "b", true, 0, 0, 0, 0, 0},
    {"letter released", R, Qt::Key_B, NO, "b", false, WM_CHAR, CH | KC_KEYUP, 'b', 0, 0},
    {"shift alone", P, Qt::Key_Shift, SH, "", false, 0, 0, 0, 0, 0},
};

class KeyEventsTest : public QtWsTest {};

TEST_F(KeyEventsTest, ViewPostsTheKeyMessages)
{
    const Hwnd client = create_window(recording_proc);
    TerminalView* view = terminal_view(client);
    ASSERT_NE(view, nullptr);
    // Drops what creating the window posted, as the loop below expects exactly one message or none
    // for each event.
    take_queue();
    for (const KeyCase& k : kCases) {
        SCOPED_TRACE(k.what);
        QKeyEvent event(k.type, k.key, k.mods, QString::fromUtf8(k.text), k.auto_repeat);
        // sendEvent calls the view directly and returns when it is done, so the queue can be read
        // without running the event loop.
        QApplication::sendEvent(view, &event);
        const std::vector<QueuedMessage> queue = take_queue();
        if (k.msg == 0) {
            EXPECT_TRUE(queue.empty());
            // Nothing was posted, so there is no queue[0] to unpack.
            continue;
        }
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue[0].window, client);
        EXPECT_EQ(queue[0].msg, k.msg);
        const KeyEvent got = key_event(queue[0].mp1, queue[0].mp2);
        EXPECT_EQ(got.flags, k.flags);
        EXPECT_EQ(got.ch, k.ch);
        EXPECT_EQ(got.vk, k.vk);
        EXPECT_EQ(got.scan, k.scan);
        // Holds for the auto-repeat case too: each repeated press is a message of its own with a
        // count of 1.
        EXPECT_EQ(got.repeat, 1);
    }
}

// Follows an input method through its three steps: the query for its state and place, a
// composition still open, and the commit of two characters.
TEST_F(KeyEventsTest, InputMethodsTypeWhatTheyCommit)
{
    const Hwnd client = create_window(recording_proc);
    TerminalView* view = terminal_view(client);
    ASSERT_NE(view, nullptr);
    take_queue();
    // The view takes input methods, whose window goes to the cursor.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    // The view writes its answers into the query object, which is why they are read back from it
    // with value().
    QApplication::sendEvent(view, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect(), view->cell_rect(vio.cursor_row, vio.cursor_col));
    // A dead key or compose sequence under way sends nothing yet.
    QInputMethodEvent composing(QString::fromUtf8("´"), {});
    // The accent is only preedit text and the commit string is empty, so no message may be posted.
    QApplication::sendEvent(view, &composing);
    EXPECT_TRUE(take_queue().empty());
    QInputMethodEvent done;
    done.setCommitString(QString::fromUtf8("é€"));
    QApplication::sendEvent(view, &done);
    const std::vector<QueuedMessage> queue = take_queue();
    // One commit event with two characters makes two messages, in the order of the text: 0xE9,
    // then 0x20AC.
    ASSERT_EQ(queue.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(queue[i].window, client);
        EXPECT_EQ(queue[i].msg, WM_CHAR);
        const KeyEvent got = key_event(queue[i].mp1, queue[i].mp2);
        // Committed text has no key behind it, so the flags are KC_CHAR alone, with neither
        // virtual key nor scan code.
        EXPECT_EQ(got.flags, CH);
        EXPECT_EQ(got.ch, i == 0 ? 0xE9 : 0x20AC);
    }
}

}  // namespace
}  // namespace zem::qt_test
