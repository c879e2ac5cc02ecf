#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pagelark {

class UserDefaults;

// Where save dialogs start: the folder the user last saved into, kept in the preferences, as
// long as it still exists; else the Documents folder, else the home folder.
class SaveLocation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The composition root's object (see exposeServices).
    static SaveLocation* create(QQmlEngine* engine, QJSEngine*);
    explicit SaveLocation(UserDefaults& defaults, QObject* parent = nullptr);

    Q_INVOKABLE QUrl startFolder() const;
    // Remembers the folder that holds `filePath` (a path or a file URL).
    Q_INVOKABLE void remember(const QString& filePath);

    static const QString key;

private:
    UserDefaults& m_defaults;
};

} // namespace pagelark
