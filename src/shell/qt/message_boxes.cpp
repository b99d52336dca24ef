// Message boxes: shown application-modal without exec(); the common loop
// runs until the user has answered.
#include <QMessageBox>

#include "shell/qt/qt_backend.h"
#include "shell/ws_backend.h"

namespace zem::ws_backend {

namespace {

QMessageBox::Icon box_icon(unsigned style)
{
    // The icon bits hold one value rather than separate flags, so they are masked and compared as
    // a whole.
    switch (style & kMbIconMask) {
    case MB_WARNING:
        return QMessageBox::Warning;
    case MB_CRITICAL:
        return QMessageBox::Critical;
    case MB_INFORMATION:
        return QMessageBox::Information;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

// Closing a box without a button (its close button, Escape) answers No, or OK.
int answer_of(const QMessageBox& box)
{
    // Without a clicked button standardButton gives NoButton, which the last line then turns into
    // No or OK.
    const QMessageBox::StandardButton button = box.standardButton(box.clickedButton());
    if (button == QMessageBox::Yes)
        return MBID_YES;
    return box.standardButtons() & QMessageBox::No ? MBID_NO : MBID_OK;
}

}  // namespace

int open_message_box(Hwnd owner, const std::string& text, const std::string& title, unsigned style)
{
    const bool yes_no = (style & kMbButtonMask) == MB_YESNO;
    auto* box = new QMessageBox(box_icon(style), QString::fromStdString(title), QString::fromStdString(text),
                                yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner_widget(owner));
    // Qt would otherwise guess the format and could show text that resembles HTML as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // The counter moves on with each box, so the handle of a closed box does not lead to the next
    // one.
    const int handle = ++qt_ws.last_box;
    qt_ws.boxes[handle].box = box;
    // Only records the answer; the box itself lives until close_message_box. The entry is looked
    // up again by handle because it may have been erased since.
    QObject::connect(box, &QMessageBox::finished, box, [handle, box] {
        auto it = qt_ws.boxes.find(handle);
        if (it != qt_ws.boxes.end()) {
            it->second.answered = true;
            it->second.result = answer_of(*box);
        }
    });
    box->show();
    box->raise();
    box->activateWindow();
    return handle;
}

// False means that the user has not answered yet, true that waiting is over. result is written
// only for a real answer, so the caller must set it beforehand to what a vanished box should mean.
bool message_box_answer(int handle, int& result)
{
    auto it = qt_ws.boxes.find(handle);
    // A box that has gone leaves the caller its neutral answer.
    if (it == qt_ws.boxes.end() || !it->second.box)
        return true;
    if (!it->second.answered)
        return false;
    result = it->second.result;
    return true;
}

void close_message_box(int handle)
{
    auto it = qt_ws.boxes.find(handle);
    if (it == qt_ws.boxes.end())
        return;
    // The owner has to be read before the box is deleted. QPointer turns null if the owner is
    // destroyed meanwhile, which give_back_focus accepts.
    QPointer<QWidget> owner = it->second.box ? it->second.box->parentWidget() : nullptr;
    delete it->second.box.data();
    qt_ws.boxes.erase(it);
    give_back_focus(owner);
}

}  // namespace zem::ws_backend
