#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// The shortcut table as the views read it: every Shortcut item and menu entry names its command
// by the table's id, so the keys bound, the keys a menu shows and the keys the guide lists are
// one and the same. An id the table does not have binds nothing and says so in the log.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shortcuts)
    QML_SINGLETON
public:
    explicit KeyboardShortcuts(QObject* parent = nullptr);

    // The command's keys in Qt's portable text, for a Shortcut's `sequences`.
    Q_INVOKABLE QStringList keys(const QString& id) const;
    // Its first key in the platform's notation, as menus and tooltips show it.
    Q_INVOKABLE QString text(const QString& id) const;
};

} // namespace pagelark
