/*
 * Gives QML views plain-text access to the application clipboard, clearing it before each write.
 */
#include "app/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pagelark {

void Clipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString Clipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

} // namespace pagelark
