#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// Shows files in the desktop's file manager, and names that action the way the platform does.
class FileManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString showItemLabel READ showItemLabel CONSTANT)

public:
    explicit FileManager(QObject* parent = nullptr);

    // "Finder" on macOS, "the file manager" elsewhere.
    static QString name();
    // "Reveal in Finder" / "Show in File Manager".
    static QString showItemLabel();

    // Asks the file manager to show `path` selected (org.freedesktop.FileManager1 over D-Bus);
    // without that service, opens the nearest existing folder that holds it.
    Q_INVOKABLE void showItem(const QString& path);

    // Where save dialogs start: the Documents folder, or the home folder when there is none.
    Q_INVOKABLE static QUrl defaultSaveFolder();

    // A save dialog's proposed file: `name` is a file name, never part of a URL, so "?" and "#"
    // in a title stay in it.
    Q_INVOKABLE static QUrl fileInFolder(const QUrl& folder, const QString& name);

    // The local file a save dialog chose, with `suffix` added when the name has none; empty
    // when the choice names no local file.
    Q_INVOKABLE static QString savePath(const QUrl& selected, const QString& suffix);
    Q_INVOKABLE static bool isFile(const QString& path);
    Q_INVOKABLE static QString fileName(const QString& path);
    Q_INVOKABLE static QUrl folderOf(const QString& path);

    // The folder opened when no file manager takes the request: the file's own folder, or the
    // closest ancestor that exists when the file or its folder is not there yet.
    static QString fallbackFolder(const QString& path);

private:
    static void openFolder(const QString& path);
};

} // namespace pagelark
