// The dialogs of the Qt window as the user meets them: looked at, operated
// with the mouse and keys, and chosen from the terminal window's menu.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "comm/com_port.h"
#include "qt_fixture.h"
#include "resources/resources.h"
#include "shell/qt/frame_window.h"
#include "shell/qt/qt_backend.h"
#include "shell/qt/template_dialog.h"
#include "shell/terminal_window.h"
#include "shell/ws_backend.h"

namespace zem::qt_test {

using IdText = std::pair<int, std::string>;

// The dialog on the screen, and the user's hands on it.
struct ShownDialog {
    Hwnd handle = kNoWindow;
    TemplateDialog* window = nullptr;

    QWidget* widget(int id) const
    {
        const DialogControl* c = window->control(id);
        return c ? c->widget : nullptr;
    }
    std::string text(int id) const { return ws_backend::item_text(handle, id); }
    // A radio button or check box takes a click anywhere in its rectangle:
    // the user aims at its far end, past a short label.
    void click(int id) const
    {
        QWidget* w = widget(id);
        ASSERT_NE(w, nullptr) << id;
        const bool marked = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
        const QPoint at = marked ? QPoint(w->width() - 2, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    }
    void type(int id, const std::string& text) const
    {
        auto* edit = qobject_cast<QLineEdit*>(widget(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    std::vector<int> checked_buttons() const
    {
        std::vector<int> out;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isChecked())
                out.push_back(id_of(b));
        std::sort(out.begin(), out.end());
        return out;
    }
    int id_of(const QWidget* w) const
    {
        for (int id = 1; id < 4000; ++id)
            if (widget(id) == w)
                return id;
        return kNoId;
    }
    // The dialog procedure answers what the user did so far, as the user
    // waits to see it. Not after the action that ends the dialog: the loop
    // that runs it has to see the end itself.
    static void settle()
    {
        while (pump_messages()) {
        }
    }
};

// Acts each time a window of the type comes up, as the user does when it
// appears: the window is shown, then the loop that waits for the user runs.
template <typename Window>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(Window&)> action) : action_(std::move(action))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~WhenShown() override { QApplication::instance()->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* window = dynamic_cast<Window*>(watched);
        if (!window)
            return false;
        seen_ = true;
        QTimer::singleShot(0, this, [this, shown = QPointer<Window>(window)] {
            if (shown)
                action_(*shown);
        });
        return false;
    }

private:
    std::function<void(Window&)> action_;
    bool seen_ = false;
};

// What the dialog shows before the user touches it.
struct DialogLook {
    const char* title;
    std::vector<std::string> headings;  // group boxes and static texts
    std::vector<IdText> items;  // texts of buttons and entry fields by id
};

inline void expect_look(const ShownDialog& d, const DialogLook& look)
{
    EXPECT_EQ(d.window->windowTitle().toStdString(), look.title);
    std::vector<std::string> headings;
    for (const QGroupBox* g : d.window->findChildren<QGroupBox*>())
        headings.push_back(g->title().remove(QLatin1Char('&')).toStdString());
    for (const QLabel* l : d.window->findChildren<QLabel*>())
        headings.push_back(l->text().toStdString());
    std::vector<std::string> expected = look.headings;
    std::sort(headings.begin(), headings.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(headings, expected);
    for (const auto& [id, text] : look.items)
        EXPECT_EQ(d.text(id), text) << id;
    auto* ok = qobject_cast<QPushButton*>(d.widget(DID_OK));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
}

// The part of a group box below its heading and within its frame.
inline QRect frame_inside(const QGroupBox& g)
{
    QStyleOptionGroupBox option;
    option.initFrom(&g);
    option.text = g.title();
    option.textAlignment = g.alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return g.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &g);
}

// A careful layout: everything inside the dialog and shown whole, nothing on
// top of anything else, each radio button inside the frame of its group, and
// no control across a frame's edge.
inline void expect_tidy(const ShownDialog& d)
{
    const QRect dialog = d.window->rect();
    std::vector<QWidget*> controls;
    std::vector<QGroupBox*> frames;
    for (QWidget* w : d.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(dialog.contains(w->geometry())) << w->metaObject()->className() << " " << d.id_of(w);
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            frames.push_back(g);
            EXPECT_GE(g->width(), g->minimumSizeHint().width()) << g->title().toStdString();
        } else {
            controls.push_back(w);
        }
    }
    for (QWidget* w : controls) {
        const auto* label = qobject_cast<QLabel*>(w);
        const std::string name = label ? label->text().toStdString() : std::to_string(d.id_of(w));
        if (label || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << name;
        }
        if (!qobject_cast<QListWidget*>(w)) {
            EXPECT_GE(w->height(), w->sizeHint().height()) << name;
        }
        for (QWidget* other : controls) {
            EXPECT_TRUE(other == w || !w->geometry().intersects(other->geometry())) << name << " / " << d.id_of(other);
        }
        bool framed = false;
        for (QGroupBox* g : frames) {
            const bool inside = frame_inside(*g).translated(g->pos()).contains(w->geometry());
            framed = framed || inside;
            EXPECT_TRUE(inside || !g->geometry().intersects(w->geometry()))
                << name << " crosses " << g->title().toStdString();
        }
        EXPECT_TRUE(framed || !qobject_cast<QRadioButton*>(w)) << name;
    }
}


// The terminal window on a mem: line, and its menu in the user's hands.
class MenuDialogTest : public QtWsTest {
protected:
    void SetUp() override
    {
        QtWsTest::SetUp();
        com.device_specs[0] = "mem:";
        ws_register_class(kTerminalClass, VTWNDPROC);
        terminal_window.frame = ws_create_std_window(kTerminalClass, kMainResource, &terminal_window.client);
        frame_ = frame_window(terminal_window.frame);
        ASSERT_NE(frame_, nullptr);
    }

    // Chooses the menu item and acts on each dialog as it comes up; returns
    // when the command has ended.
    void choose(int item, const std::function<void(const ShownDialog&)>& user)
    {
        const WhenShown<TemplateDialog> when_shown([&user](TemplateDialog& window) {
            const ShownDialog d{ws_active_window(), &window};
            EXPECT_EQ(template_dialog(d.handle), &window);
            EXPECT_EQ(QApplication::activeModalWidget(), &window);
            user(d);
            if (::testing::Test::HasFatalFailure())
                window.close();
        });
        QAction* action = frame_->menu_action(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QueuedMessage m;
        while (ws_peek_msg(m, kNoWindow, true))
            ws_dispatch_msg(m);
        EXPECT_TRUE(when_shown.seen()) << "no dialog for menu item " << item;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    std::string title() const { return ws_query_window_text(terminal_window.frame); }

    FrameWindow* frame_ = nullptr;
};

}  // namespace zem::qt_test
