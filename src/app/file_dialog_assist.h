#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// Finishes Qt's own file and folder dialogs, which stand in where the desktop offers none (on
// Linux without a platform theme): in Qt 6.4 a name typed into the save dialog comes back as a
// bare path, Return in the name field does nothing and the dialog has no room for a message.
// When the dialog opens as Qt's stand-in, this puts the keyboard in the name field with the
// base name selected, accepts on Return, hands back typed names as file URLs and shows
// `messageItem` under the title. A desktop dialog is left alone.
class FileDialogAssist : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A QtQuick.Dialogs FileDialog or FolderDialog.
    Q_PROPERTY(QObject* dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // Shown under the dialog's title; hidden until the dialog opens as Qt's stand-in.
    Q_PROPERTY(QQuickItem* messageItem READ messageItem WRITE setMessageItem NOTIFY messageItemChanged)
    // The stand-in that is showing, if any.
    Q_PROPERTY(QObject* standIn READ standIn NOTIFY standInChanged)

public:
    explicit FileDialogAssist(QObject* parent = nullptr);

    QObject* dialog() const { return m_dialog; }
    void setDialog(QObject* dialog);
    QQuickItem* messageItem() const { return m_messageItem; }
    void setMessageItem(QQuickItem* item);
    QObject* standIn() const { return m_standIn; }

signals:
    void dialogChanged();
    void messageItemChanged();
    void standInChanged();

private slots:
    void dialogVisibilityChanged();
    void nameFieldAccepted();
    void repairSelectedFile();

private:
    void takeStandIn(QObject* standIn);

    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_messageItem;
    QPointer<QObject> m_standIn;
    QPointer<QObject> m_nameField;
};

} // namespace pagelark
