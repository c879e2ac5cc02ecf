#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pagelark {

class DataFolderAccess;

// The folder grant as the views need it: whether one is stored, where the chooser starts, and
// storing the folder the user picked.
class FolderAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The composition root's object (see exposeServices).
    static FolderAccess* create(QQmlEngine* engine, QJSEngine*);
    // `folderGivenForThisRun`: a folder came from the command line, so no chooser is needed.
    explicit FolderAccess(DataFolderAccess& access, bool folderGivenForThisRun = false, QObject* parent = nullptr);

    Q_INVOKABLE bool hasGrant() const;
    // The Apple Books documents folder when it exists, else the home folder.
    Q_INVOKABLE QUrl startFolder() const;
    Q_INVOKABLE void saveGrant(const QUrl& folder);

private:
    DataFolderAccess& m_access;
    bool m_folderGivenForThisRun;
};

} // namespace pagelark
