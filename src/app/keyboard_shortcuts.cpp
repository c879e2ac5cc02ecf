/*
 * Answers QML's shortcut lookups from the shared table: keys returns an entry's portable sequences
 * and logs unknown ids, and text shows the first of them in the platform's notation.
 */
#include "app/keyboard_shortcuts.h"

#include "app/app_log.h"
#include "help/shortcut_table.h"

#include <QKeySequence>

namespace pagelark {

KeyboardShortcuts::KeyboardShortcuts(QObject* parent)
    : QObject(parent)
{ }

QStringList KeyboardShortcuts::keys(const QString& id) const
{
    if (const ShortcutEntry* entry = findShortcut(id))
        return entry->keys;
    qCWarning(lcApp) << "No shortcut named" << id;
    return {};
}

QString KeyboardShortcuts::text(const QString& id) const
{
    const QStringList all = keys(id);
    if (all.isEmpty())
        return {};
    // The portable text is parsed, then rendered natively, so "Ctrl+F" shows with the Command
    // symbol on macOS.
    return QKeySequence(all.first(), QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

} // namespace pagelark
