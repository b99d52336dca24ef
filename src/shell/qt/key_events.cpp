#include "shell/qt/key_events.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "shell/qt/terminal_view.h"

namespace zem {

namespace {

// Ties a Qt key, with or without the keypad modifier, to a KeyName. Several rows may lead to one
// name, as Key_8 and the keypad's Key_Up both do to kp8.
struct QtKeyRow {
    int key;
    bool keypad;    // the event carries Qt::KeypadModifier
    KeyName name;
    bool num_lock;  // a keypad key that types its digit
};

// Qt tells a keypad key by its modifier, and Num Lock by what the key means:
// Key_8 with Num Lock on, Key_Up with it off.
const QtKeyRow kQtKeys[] = {
    {Qt::Key_0, true, KeyName::kp0, true},
    {Qt::Key_1, true, KeyName::kp1, true},
    {Qt::Key_2, true, KeyName::kp2, true},
    {Qt::Key_3, true, KeyName::kp3, true},
    {Qt::Key_4, true, KeyName::kp4, true},
    {Qt::Key_5, true, KeyName::kp5, true},
    {Qt::Key_6, true, KeyName::kp6, true},
    {Qt::Key_7, true, KeyName::kp7, true},
    {Qt::Key_8, true, KeyName::kp8, true},
    {Qt::Key_9, true, KeyName::kp9, true},
    {Qt::Key_Period, true, KeyName::kp_dot, true},
    {Qt::Key_Comma, true, KeyName::kp_dot, true},  // keypads with a decimal comma
    {Qt::Key_Insert, true, KeyName::kp0, false},
    {Qt::Key_End, true, KeyName::kp1, false},
    {Qt::Key_Down, true, KeyName::kp2, false},
    {Qt::Key_PageDown, true, KeyName::kp3, false},
    {Qt::Key_Left, true, KeyName::kp4, false},
    {Qt::Key_Clear, true, KeyName::kp5, false},
    {Qt::Key_Right, true, KeyName::kp6, false},
    {Qt::Key_Home, true, KeyName::kp7, false},
    {Qt::Key_Up, true, KeyName::kp8, false},
    {Qt::Key_PageUp, true, KeyName::kp9, false},
    {Qt::Key_Delete, true, KeyName::kp_dot, false},
    {Qt::Key_Minus, true, KeyName::kp_minus, false},
    {Qt::Key_Plus, true, KeyName::kp_plus, false},
    {Qt::Key_Enter, true, KeyName::kp_enter, false},
    {Qt::Key_Enter, false, KeyName::kp_enter, false},
    {Qt::Key_Up, false, KeyName::up, false},
    {Qt::Key_Down, false, KeyName::down, false},
    {Qt::Key_Left, false, KeyName::left, false},
    {Qt::Key_Right, false, KeyName::right, false},
    {Qt::Key_Home, false, KeyName::home, false},
    {Qt::Key_End, false, KeyName::end, false},
    {Qt::Key_PageUp, false, KeyName::page_up, false},
    {Qt::Key_PageDown, false, KeyName::page_down, false},
    {Qt::Key_Insert, false, KeyName::insert, false},
    {Qt::Key_Delete, false, KeyName::del, false},
    {Qt::Key_Return, false, KeyName::enter, false},
    {Qt::Key_Backspace, false, KeyName::backspace, false},
    {Qt::Key_Tab, false, KeyName::tab, false},
    {Qt::Key_Backtab, false, KeyName::tab, false},
    {Qt::Key_Escape, false, KeyName::esc, false},
    {Qt::Key_Space, false, KeyName::space, false},
    {Qt::Key_F1, false, KeyName::f1, false},
    {Qt::Key_F2, false, KeyName::f2, false},
    {Qt::Key_F3, false, KeyName::f3, false},
    {Qt::Key_F4, false, KeyName::f4, false},
    {Qt::Key_F5, false, KeyName::f5, false},
    {Qt::Key_F6, false, KeyName::f6, false},
    {Qt::Key_F7, false, KeyName::f7, false},
    {Qt::Key_F8, false, KeyName::f8, false},
    {Qt::Key_F9, false, KeyName::f9, false},
    {Qt::Key_F10, false, KeyName::f10, false},
    {Qt::Key_F11, false, KeyName::f11, false},
    {Qt::Key_F12, false, KeyName::f12, false},
    {Qt::Key_ScrollLock, false, KeyName::scroll_lock, false},
};

// Key and modifier must both match: Key_Up is keypad 8 with the modifier and the dedicated cursor
// key without it. Keys without a row, such as the keypad's asterisk, are left to the character
// path.
const QtKeyRow* find_row(int key, bool keypad)
{
    for (const QtKeyRow& row : kQtKeys)
        if (row.key == key && row.keypad == keypad)
            return &row;
    return nullptr;
}

// With Ctrl held, text() is the control code or nothing; the key says which
// character was pressed, in the case that Shift gives it.
bool control_character(const QKeyEvent& event, bool shift, char16_t& ch)
{
    const int key = event.key();
    if (key < 0x20 || key > 0x7E)
        return false;
    ch = char16_t(key);
    if (ch >= 'A' && ch <= 'Z' && !shift)
        ch = char16_t(ch + ('a' - 'A'));
    return true;
}

// A key message carries 16 bits of character; beyond them nothing has a
// byte for the host anyway.
char16_t key_character(char32_t code)
{
    return code <= 0xFFFF ? char16_t(code) : u'\uFFFD';
}

bool typed_character(const QKeyEvent& event, char16_t& ch)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    ch = key_character(text.toUcs4().value(0));
    return true;
}

// What an input method or compose key finishes arrives as committed text,
// not as key presses; each character goes to the host as if typed. The
// half-composed text is the input method's to show.
class InputMethodFilter : public QObject {
public:
    explicit InputMethodFilter(TerminalView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_)
            return false;
        if (event->type() == QEvent::InputMethod) {
            post_committed(static_cast<QInputMethodEvent*>(event)->commitString());
            event->accept();
            return true;
        }
        if (event->type() == QEvent::InputMethodQuery) {
            answer(*static_cast<QInputMethodQueryEvent*>(event));
            return true;
        }
        return false;
    }

private:
    void post_committed(const QString& text) const
    {
        for (char32_t code : text.toUcs4()) {
            PhysicalKey key;
            key.name = KeyName::character;
            key.ch = key_character(code);
            const KeyMessage m = key_message(key);
            ws_post_msg(view_->client(), m.msg, key_mp1(m.event), key_mp2(m.event));
        }
    }

    // The input method's window goes where the text would appear: at the
    // cursor. Text around it or a selection, a terminal does not have.
    void answer(QInputMethodQueryEvent& query) const
    {
        const Qt::InputMethodQueries asked = query.queries();
        if (asked & Qt::ImEnabled)
            query.setValue(Qt::ImEnabled, true);
        if (asked & Qt::ImCursorRectangle)
            query.setValue(Qt::ImCursorRectangle, view_->cell_rect(vio.cursor_row, vio.cursor_col));
        if (asked & Qt::ImHints)
            query.setValue(Qt::ImHints, int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText));
        query.accept();
    }

    TerminalView* view_;
};

}  // namespace

PhysicalKey physical_key(const QKeyEvent& event)
{
    PhysicalKey key;
    const Qt::KeyboardModifiers mods = event.modifiers();
    key.shift = mods & Qt::ShiftModifier;
    key.ctrl = mods & Qt::ControlModifier;
    key.release = event.type() == QEvent::KeyRelease;
    if (const QtKeyRow* row = find_row(event.key(), mods & Qt::KeypadModifier)) {
        key.name = row->name;
        key.num_lock = row->num_lock;
        if (event.key() == Qt::Key_Backtab)
            key.shift = true;
        return key;
    }
    char16_t ch = 0;
    if ((key.ctrl && control_character(event, key.shift, ch)) || typed_character(event, ch)) {
        key.name = KeyName::character;
        key.ch = ch;
    }
    return key;
}

bool post_key(Hwnd window, const QKeyEvent& event)
{
    // X repeats a held key as release and press pairs; the key is still down.
    if (event.type() == QEvent::KeyRelease && event.isAutoRepeat())
        return false;
    // Scroll Lock toggles the hold: held down, it must not toggle again.
    if (event.key() == Qt::Key_ScrollLock && event.isAutoRepeat())
        return false;
    const KeyMessage m = key_message(physical_key(event));
    if (m.msg == 0)
        return false;
    return ws_post_msg(window, m.msg, key_mp1(m.event), key_mp2(m.event));
}

void accept_input_methods(TerminalView* view)
{
    view->setAttribute(Qt::WA_InputMethodEnabled);
    view->installEventFilter(new InputMethodFilter(view));
}

}  // namespace zem
