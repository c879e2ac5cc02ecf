/*
 * Holds the app's shortcuts in one static table, built on the first call and kept for the run, and
 * looks entries up by id.
 */
#include "help/shortcut_table.h"

namespace pagelark {

const QList<ShortcutEntry>& shortcutTable()
{
    static const QList<ShortcutEntry> table {
        { QStringLiteral("refreshBook"), { QStringLiteral("Ctrl+R") },
            QStringLiteral("Refresh the annotations for the book you are reading") },
        { QStringLiteral("find"), { QStringLiteral("Ctrl+F") },
            QStringLiteral("Search the book you are reading, or the library from the sidebar") },
        { QStringLiteral("searchHighlights"), { QStringLiteral("Ctrl+Shift+F") },
            QStringLiteral("Search every highlight and note of the library") },
        { QStringLiteral("settings"), { QStringLiteral("Ctrl+,") }, QStringLiteral("Open Settings") },
        { QStringLiteral("chooseFolder"), { QStringLiteral("Ctrl+Shift+,") },
            QStringLiteral("Choose the Apple Books data folder") },
        { QStringLiteral("help"), { QStringLiteral("Ctrl+?") }, QStringLiteral("Open this help") },
        { QStringLiteral("close"), { QStringLiteral("Ctrl+W") }, QStringLiteral("Close the window") },
        { QStringLiteral("quit"), { QStringLiteral("Ctrl+Q") }, QStringLiteral("Quit Pagelark") },
    };
    return table;
}

const ShortcutEntry* findShortcut(const QString& id)
{
    // A linear scan that returns the first entry with that id, pointing into the static table so
    // the pointer stays valid, and null for an unknown id.
    for (const ShortcutEntry& entry : shortcutTable())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace pagelark
