#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// Finishes Qt's own file and folder dialogs, which stand in where the desktop offers none (on
// Linux without a platform theme): in Qt 6.4 a name typed into the save dialog comes back as a
// bare path, Return in the name field does nothing and the dialog has no room for a message.
// When the dialog opens as Qt's stand-in, this puts the keyboard in the name field with the
// base name selected, accepts on Return, hands back typed names as file URLs and shows
// `messageItem` under the title. Qt's folder chooser also preselects the first subfolder of
// every folder it shows, so confirming without a click chose that subfolder; here it chooses the
// folder shown until the user picks one in the list. A desktop dialog is left alone.
class FileDialogAssist : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A QtQuick.Dialogs FileDialog or FolderDialog.
    Q_PROPERTY(QObject* dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // Shown under the dialog's title; hidden until the dialog opens as Qt's stand-in.
    Q_PROPERTY(QQuickItem* messageItem READ messageItem WRITE setMessageItem NOTIFY messageItemChanged)
    // Where Qt's folder chooser opens each time (Qt's stand-in only honours the first one).
    Q_PROPERTY(QUrl startFolder READ startFolder WRITE setStartFolder NOTIFY startFolderChanged)
    // The stand-in that is showing, if any.
    Q_PROPERTY(QObject* standIn READ standIn NOTIFY standInChanged)

public:
    explicit FileDialogAssist(QObject* parent = nullptr);

    QObject* dialog() const { return m_dialog; }
    void setDialog(QObject* dialog);
    QQuickItem* messageItem() const { return m_messageItem; }
    void setMessageItem(QQuickItem* item);
    QObject* standIn() const { return m_standIn; }
    QUrl startFolder() const { return m_startFolder; }
    void setStartFolder(const QUrl& folder);

signals:
    void dialogChanged();
    void messageItemChanged();
    void standInChanged();
    void startFolderChanged();

private slots:
    void dialogVisibilityChanged();
    void nameFieldAccepted();
    void repairSelectedFile();
    void chooseShownFolder();

private:
    void takeStandIn(QObject* standIn);

    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_messageItem;
    QPointer<QObject> m_standIn;
    QPointer<QObject> m_nameField;
    QUrl m_startFolder;
};

} // namespace pagelark
