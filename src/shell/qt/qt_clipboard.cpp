// The system clipboard in text format; our side holds UTF-8.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "shell/qt/qt_backend.h"
#include "shell/ws_backend.h"

namespace zem::ws_backend {

bool open_clipboard()
{
    return QGuiApplication::clipboard() != nullptr;
}

bool empty_clipboard()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

// Text of another program is replaced; the string is converted from UTF-8 to Qt's UTF-16.
void set_clipboard_text(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// False means there is no text to be had, for instance when an image was copied; the caller's
// string is then left as it was.
bool clipboard_text(std::string& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    text = data->text().toStdString();
    return true;
}

// Where the desktop has no primary selection, the text stays ZEM's own.
void set_primary_text(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(QString::fromStdString(text), QClipboard::Selection);
    else
        qt_ws.own_primary = text;
}

// Reads from the same place set_primary_text wrote to, as both ask supportsSelection.
bool primary_text(std::string& text)
{
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        if (qt_ws.own_primary)
            text = *qt_ws.own_primary;
        // An empty text that was set still counts as present; only a selection never set gives
        // false.
        return qt_ws.own_primary.has_value();
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return false;
    text = data->text().toStdString();
    return true;
}

}  // namespace zem::ws_backend
