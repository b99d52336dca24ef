/*
 * Builds Qt widgets from a dialog template and gives the common code access to them by dialog
 * handle and control id. The constructor lays the controls out once; from then on signals and
 * events are posted as messages to the dialog's handle, and the ws_backend functions read and
 * change the widgets. A dialog is created, filled, shown and at last destroyed through its entry
 * in qt_ws.dialogs. Lookups that find no dialog or control give null, and the functions then do
 * nothing or return an empty value.
 */
#include "shell/qt/template_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "shell/qt/frame_window.h"
#include "shell/qt/key_events.h"
#include "shell/qt/qt_backend.h"
#include "shell/ws_backend.h"

namespace zem {

namespace {

// Dialog units: a quarter of the average character width across, an
// eighth of the character height down.
struct DialogUnits {
    int char_width;
    int char_height;

    // Multiplying first keeps the fraction until the end: 50 units at a width of 7 give 350 / 4 =
    // 87 pixels, where 7 / 4 first would give only 50.
    int x(int du) const { return du * char_width / 4; }
    int y(int du) const { return du * char_height / 8; }
};

// "&Ok" as the program wrote it: "Ok"; "&&" stands for one ampersand.
QString without_mnemonic(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after an ampersand is taken unseen, so "A&&B" gives "A&B". A lone
        // ampersand at the very end has nothing to mark and stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// A text set at run time shows as it is: no ampersand becomes a mnemonic.
QString literal_button_text(const std::string& text)
{
    QString out = QString::fromStdString(text);
    return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// As the controls of old did, the whole rectangle of a radio button or check
// box takes the click, not only its mark and label.
template <class Button>
class WholeAreaButton : public Button {
public:
    using Button::Button;

protected:
    // Qt's own test asks the style for the clickable part, which can be smaller than the widget.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// These kinds are made as QAbstractButton descendants in make_control, which is what the static
// casts in check_button and button_checked rely on.
bool is_button(ControlKind kind)
{
    return kind == ControlKind::push_button || kind == ControlKind::default_button ||
           kind == ControlKind::radio_button || kind == ControlKind::check_box;
}

}  // namespace

// Controls are made in template order, and radio buttons are grouped on the way. The list is
// filled only here, so the pointers that control() gives out hold as long as the dialog.
TemplateDialog::TemplateDialog(Hwnd dialog, const DialogTemplate& t, QWidget* parent) : QDialog(parent), dialog_(dialog)
{
    setWindowTitle(QString::fromUtf8(t.title));
    const QFontMetrics metrics(font());
    const DialogUnits du{metrics.averageCharWidth(), metrics.height()};
    setFixedSize(du.x(t.cx), du.y(t.cy));
    QButtonGroup* group = nullptr;
    ControlKind previous = ControlKind::text;
    for (const ControlTemplate& c : t.controls) {
        DialogControl control{c.kind, c.id, make_control(c), nullptr};
        control.widget->setGeometry(du.x(c.x), du.y(c.y), du.x(c.cx), du.y(c.cy));
        if (c.kind == ControlKind::radio_button) {
            // Any other control in between ends a group: radio, radio, text, radio makes two
            // groups, even with no group_start set.
            if (!group || c.group_start || previous != ControlKind::radio_button)
                group = new QButtonGroup(this);
            group->addButton(static_cast<QRadioButton*>(control.widget));
            control.radio_group = group;
        }
        // The box is a sibling of the controls inside it, not their parent; left on top it would
        // cover those made before it and take their clicks.
        if (c.kind == ControlKind::group_box)
            control.widget->lower();
        previous = c.kind;
        controls_.push_back(control);
    }
}

QWidget* TemplateDialog::make_control(const ControlTemplate& c)
{
    // Copied for the lambdas, which run long after the reference to the template entry has gone.
    const int id = c.id;
    switch (c.kind) {
    case ControlKind::entry: {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(kDefaultTextLimit);
        // This signal also comes when the program sets a different text, so set_item_text can post
        // EN_CHANGE too.
        connect(edit, &QLineEdit::textChanged, this, [this, id] { post_control(id, EN_CHANGE); });
        return edit;
    }
    case ControlKind::push_button:
    case ControlKind::default_button: {
        auto* button = new QPushButton(mnemonic_text(c.text), this);
        // Enter belongs to the dialog procedure, which presses the default.
        button->setAutoDefault(false);
        button->setDefault(c.kind == ControlKind::default_button);
        // Push buttons send a command, while the other controls send WM_CONTROL with a
        // notification.
        connect(button, &QPushButton::clicked, this,
                [this, id] { ws_post_msg(dialog_, WM_COMMAND, MParam(id), CMDSRC_PUSHBUTTON); });
        return button;
    }
    case ControlKind::radio_button:
    case ControlKind::check_box: {
        QAbstractButton* button = c.kind == ControlKind::radio_button
                                      ? static_cast<QAbstractButton*>(new WholeAreaButton<QRadioButton>(mnemonic_text(c.text), this))
                                      : new WholeAreaButton<QCheckBox>(mnemonic_text(c.text), this);
        // Only the user's clicks raise this signal; check_button changes the state without a
        // message.
        connect(button, &QAbstractButton::clicked, this, [this, id] { post_control(id, BN_CLICKED); });
        return button;
    }
    case ControlKind::list_box: {
        auto* list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->installEventFilter(this);
        // Unlike a button's click, this also reports a selection changed by lb_select.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id] { post_control(id, LN_SELECT); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { post_control(id, LN_ENTER); });
        return list;
    }
    case ControlKind::group_box:
        return new QGroupBox(mnemonic_text(c.text), this);
    case ControlKind::text:
        break;
    }
    auto* label = new QLabel(QString::fromUtf8(c.text).remove(QLatin1Char('~')), this);
    // Otherwise the label guesses the format, and a text that looks like markup would lose its
    // tags.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Controls without an id share kNoId and cannot be told apart, so they are not looked up. Of two
// controls with the same id the first in the template is found.
const DialogControl* TemplateDialog::control(int id) const
{
    if (id == kNoId)
        return nullptr;
    auto it = std::find_if(controls_.begin(), controls_.end(), [id](const DialogControl& c) { return c.id == id; });
    return it == controls_.end() ? nullptr : &*it;
}

// Id and notification are packed into one parameter as two 16-bit halves.
void TemplateDialog::post_control(int id, std::uint16_t notification)
{
    ws_post_msg(dialog_, WM_CONTROL, make_param(std::uint16_t(id), notification));
}

// QDialog's own handler is left out on purpose of the dialog procedure: it would close the dialog
// on Escape and click the default button on Enter.
void TemplateDialog::keyPressEvent(QKeyEvent* event)
{
    post_key(dialog_, *event);
    event->accept();
}

void TemplateDialog::keyReleaseEvent(QKeyEvent* event)
{
    post_key(dialog_, *event);
    event->accept();
}

void TemplateDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        ws_post_msg(dialog_, WM_BUTTON1DOWN, make_param(std::uint16_t(at.x()), std::uint16_t(at.y())));
    }
    event->accept();
}

// An accepted close would hide the dialog before the procedure had its say; ignored, it stays up
// until destroy_dialog.
void TemplateDialog::closeEvent(QCloseEvent* event)
{
    // The default dialog procedure makes a close a Cancel.
    event->ignore();
    ws_post_msg(dialog_, WM_CLOSE);
}

// Only list boxes install this filter. Returning true ends the key press here, so the dialog does
// not get the same Enter again through keyPressEvent.
bool TemplateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    for (const DialogControl& c : controls_)
        if (c.widget == watched)
            post_control(c.id, LN_ENTER);
    return true;
}

namespace {

const DialogControl* find_control(Hwnd dialog, int id)
{
    TemplateDialog* d = template_dialog(dialog);
    return d ? d->control(id) : nullptr;
}

// A control of another kind gives null as well, so a list call on an entry field has no effect.
template <typename Widget>
Widget* control_as(Hwnd dialog, int id)
{
    const DialogControl* c = find_control(dialog, id);
    return c ? qobject_cast<Widget*>(c->widget) : nullptr;
}

}  // namespace

namespace ws_backend {

// The dialog stays hidden, which leaves time to fill its controls before show_dialog. Its parent
// is the owner's widget, or none when the owner is unknown.
void create_dialog(Hwnd dialog, Hwnd owner, const DialogTemplate& dialog_template)
{
    qt_ws.dialogs[dialog] = new TemplateDialog(dialog, dialog_template, owner_widget(owner));
}

void show_dialog(Hwnd dialog)
{
    if (TemplateDialog* d = template_dialog(dialog)) {
        // Set before show(), since Qt ignores a change of modality on a visible window. Unlike
        // exec(), show() returns at once.
        d->setWindowModality(Qt::ApplicationModal);
        d->show();
        d->raise();
        d->activateWindow();
    }
}

void destroy_dialog(Hwnd dialog)
{
    auto it = qt_ws.dialogs.find(dialog);
    if (it == qt_ws.dialogs.end())
        return;
    // The parent has to be read before the dialog is deleted. The guarded pointer turns null
    // should the owner go as well, and give_back_focus accepts that.
    QPointer<QWidget> owner = it->second ? it->second->parentWidget() : nullptr;
    delete it->second.data();
    qt_ws.dialogs.erase(it);
    give_back_focus(owner);
}

// The user answers through Qt's events, which the loop's waits collect.
void modal_pass() {}

// The widget's class decides how the text is set; a list box matches none of the branches and
// stays as it is.
void set_item_text(Hwnd dialog, int id, const std::string& text)
{
    const DialogControl* c = find_control(dialog, id);
    if (!c)
        return;
    if (auto* label = qobject_cast<QLabel*>(c->widget))
        label->setText(QString::fromStdString(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(c->widget))
        edit->setText(QString::fromStdString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(c->widget))
        button->setText(literal_button_text(text));
    else if (auto* box = qobject_cast<QGroupBox*>(c->widget))
        box->setTitle(literal_button_text(text));
}

// Undoes the doubling of set_item_text: "A&B" is kept in a button as "A&&B" and comes back as
// "A&B". A template label "&Ok" reads as "Ok".
std::string item_text(Hwnd dialog, int id)
{
    const DialogControl* c = find_control(dialog, id);
    if (!c)
        return {};
    QString text;
    if (auto* label = qobject_cast<QLabel*>(c->widget))
        text = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(c->widget))
        text = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(c->widget))
        text = without_mnemonic(button->text());
    else if (auto* box = qobject_cast<QGroupBox*>(c->widget))
        text = without_mnemonic(box->title());
    return text.toStdString();
}

void check_button(Hwnd dialog, int id, bool checked)
{
    const DialogControl* c = find_control(dialog, id);
    if (!c || !is_button(c->kind))
        return;
    auto* button = static_cast<QAbstractButton*>(c->widget);
    // An exclusive group keeps one button checked; clearing the last takes a pause in that.
    if (c->radio_group && !checked)
        c->radio_group->setExclusive(false);
    // Has to happen while the group is still not exclusive, or clearing the checked radio button
    // would be refused. Checking one needs no pause, as the group then clears the previous one
    // itself.
    button->setChecked(checked);
    if (c->radio_group)
        c->radio_group->setExclusive(true);
}

bool button_checked(Hwnd dialog, int id)
{
    const DialogControl* c = find_control(dialog, id);
    return c && is_button(c->kind) && static_cast<QAbstractButton*>(c->widget)->isChecked();
}

void enable_item(Hwnd dialog, int id, bool enabled)
{
    if (const DialogControl* c = find_control(dialog, id))
        c->widget->setEnabled(enabled);
}

void set_focus(Hwnd dialog, int id)
{
    if (const DialogControl* c = find_control(dialog, id))
        c->widget->setFocus(Qt::OtherFocusReason);
}

void set_text_limit(Hwnd dialog, int id, int limit)
{
    // A negative limit counts as 0, and text already longer than the limit is cut to it.
    if (auto* edit = control_as<QLineEdit>(dialog, id))
        edit->setMaxLength(std::max(limit, 0));
}

void lb_delete_all(Hwnd dialog, int id)
{
    if (auto* list = control_as<QListWidget>(dialog, id))
        list->clear();
}

void lb_insert(Hwnd dialog, int id, int index, const std::string& text)
{
    // With three rows, an index of 9 becomes 3 and appends, and a negative one inserts at the
    // front.
    if (auto* list = control_as<QListWidget>(dialog, id))
        list->insertItem(std::clamp(index, 0, list->count()), QString::fromStdString(text));
}

int lb_count(Hwnd dialog, int id)
{
    auto* list = control_as<QListWidget>(dialog, id);
    return list ? list->count() : 0;
}

int lb_selection(Hwnd dialog, int id)
{
    auto* list = control_as<QListWidget>(dialog, id);
    if (!list)
        return LIT_NONE;
    // The selected items are asked, not the current row, because a list can have a current row
    // with nothing selected, as after clearSelection().
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? LIT_NONE : list->row(selected.first());
}

void lb_select(Hwnd dialog, int id, int index)
{
    auto* list = control_as<QListWidget>(dialog, id);
    // LIT_NONE is let through as the request to select nothing; other indexes outside the list are
    // ignored.
    if (!list || index < LIT_NONE || index >= list->count())
        return;
    if (index == LIT_NONE)
        list->clearSelection();
    else
        list->setCurrentRow(index);
}

std::string lb_item_text(Hwnd dialog, int id, int index)
{
    auto* list = control_as<QListWidget>(dialog, id);
    // An index outside the list gives a null item, and so an empty string.
    QListWidgetItem* item = list ? list->item(index) : nullptr;
    return item ? item->text().toStdString() : std::string();
}

void lb_delete_item(Hwnd dialog, int id, int index)
{
    // takeItem removes the row and passes its ownership to the caller, so it is deleted here;
    // outside the list it returns null, which delete accepts.
    if (auto* list = control_as<QListWidget>(dialog, id))
        delete list->takeItem(index);
}

}  // namespace ws_backend

}  // namespace zem
