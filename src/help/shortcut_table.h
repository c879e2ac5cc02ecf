#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pagelark {

// One keyboard shortcut of the app: what binds it, what the menus show and what the guide lists.
struct ShortcutEntry {
    QString id; // names the command for the views: "refreshBook", "settings", …
    QStringList keys; // Qt's portable text ("Ctrl+Shift+,"); the first is the one shown
    QString action; // the guide's words for what it does

    bool operator==(const ShortcutEntry&) const = default;
};

// Every shortcut of the app, in the order the guide lists them. Kept free of QtGui so that the
// guide (which the command line prints too) can list it; the app turns the keys into sequences.
const QList<ShortcutEntry>& shortcutTable();

// The entry named `id`, or null.
const ShortcutEntry* findShortcut(const QString& id);

} // namespace pagelark
