// The system clipboard in text format; our side holds UTF-8.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

void set_clipboard_text(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

bool clipboard_text(std::string& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    text = data->text().toStdString();
    return true;
}

}  // namespace zem::ws_backend
