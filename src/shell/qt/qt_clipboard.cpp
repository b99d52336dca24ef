// The system clipboard in text format; our side holds code page 437 bytes.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "emulator/cp437.h"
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
    QString unicode;
    unicode.reserve(qsizetype(text.size()));
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        // Line ends stay line ends; other control bytes are the PC symbols the screen shows.
        if (b == '\r' || b == '\n')
            unicode += QChar(b);
        else
            unicode += QString::fromUcs4(&cp437_unicode[b], 1);
    }
    QGuiApplication::clipboard()->setText(unicode);
}

bool clipboard_text(std::string& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    text.clear();
    for (char32_t code : data->text().toUcs4())
        text += char(unicode_to_cp437(code));
    return true;
}

}  // namespace zem::ws_backend
