/*
 * Watches a dialog's visible property through its notify signal. One event-loop turn after the
 * dialog shows, it looks in the dialog's parent window for a visible Qt file or folder dialog
 * implementation. takeStandIn then wires itself to that object: it moves the message item into the
 * header, focuses the name field with the base name selected, and turns bare-path selections into
 * file URLs. For folder dialogs it also keeps the selected folder equal to the folder shown.
 * Hiding the dialog hands over null, which disconnects everything and hides the message item.
 */
#include "app/file_dialog_assist.h"

#include "app/file_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace pagelark {

namespace {

// Matched by class name through inherits, so neither implementation type has to be included or
// cast to.
bool isStandIn(const QObject* object)
{
    return object->inherits("QQuickFileDialogImpl") || object->inherits("QQuickFolderDialogImpl");
}

} // namespace

FileDialogAssist::FileDialogAssist(QObject* parent)
    : QObject(parent)
{ }

void FileDialogAssist::setDialog(QObject* dialog)
{
    // Setting the same dialog again keeps the existing connection instead of connecting a second
    // time.
    if (dialog == m_dialog)
        return;
    if (m_dialog)
        m_dialog->disconnect(this);
    m_dialog = dialog;
    if (dialog) {
        const QMetaObject* meta = dialog->metaObject();
        // The notify signal is found at run time, so any dialog type with a notifying visible
        // property works; one without it is never watched.
        const QMetaProperty visible = meta->property(meta->indexOfProperty("visible"));
        if (visible.hasNotifySignal()) {
            connect(dialog, visible.notifySignal(), this,
                metaObject()->method(metaObject()->indexOfMethod("dialogVisibilityChanged()")));
        }
    }
    emit dialogChanged();
}

void FileDialogAssist::setStartFolder(const QUrl& folder)
{
    if (folder == m_startFolder)
        return;
    m_startFolder = folder;
    emit startFolderChanged();
}

void FileDialogAssist::setMessageItem(QQuickItem* item)
{
    if (item == m_messageItem)
        return;
    m_messageItem = item;
    if (item)
        item->setVisible(false);
    emit messageItemChanged();
}

void FileDialogAssist::dialogVisibilityChanged()
{
    if (!m_dialog || !m_dialog->property("visible").toBool()) {
        takeStandIn(nullptr);
        return;
    }
    // The stand-in is opened in the dialog's window once the dialog has been shown.
    QTimer::singleShot(0, this, [this] {
        if (!m_dialog || !m_dialog->property("visible").toBool())
            return;
        QObject* found = nullptr;
        if (auto* window = m_dialog->property("parentWindow").value<QWindow*>()) {
            for (QObject* child : window->children()) {
                if (isStandIn(child) && child->property("visible").toBool())
                    found = child;
            }
        }
        takeStandIn(found);
    });
}

void FileDialogAssist::takeStandIn(QObject* standIn)
{
    // Returning on the same object keeps repeated visibility checks from refocusing the field or
    // reselecting its text.
    if (m_standIn == standIn)
        return;
    if (m_standIn)
        m_standIn->disconnect(this);
    if (m_nameField)
        m_nameField->disconnect(this);
    m_standIn = standIn;
    m_nameField = nullptr;
    if (m_messageItem)
        m_messageItem->setVisible(false);
    if (standIn) {
        auto* header = standIn->property("header").value<QQuickItem*>();
        // The message joins the header's children right after the title label; without a header it
        // stays hidden.
        if (m_messageItem && header) {
            m_messageItem->setParentItem(header);
            if (auto* title = header->findChild<QQuickItem*>(QStringLiteral("dialogTitleBarLabel")))
                m_messageItem->stackAfter(title);
            m_messageItem->setVisible(true);
        }
        if (standIn->metaObject()->indexOfSignal("selectedFileChanged(QUrl)") >= 0)
            connect(standIn, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(repairSelectedFile()));
        // The start folder is set before connecting, then chooseShownFolder runs once so the
        // folder that first opens is already the selection.
        if (standIn->inherits("QQuickFolderDialogImpl")) {
            if (m_startFolder.isValid())
                standIn->setProperty("currentFolder", m_startFolder);
            connect(standIn, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(chooseShownFolder()));
            chooseShownFolder();
        }
        auto* field = standIn->findChild<QQuickItem*>(QStringLiteral("fileNameTextField"));
        // Only a visible name field is used. For "Notes.md" the selection covers the first 5
        // characters, so typing replaces the name and keeps the extension.
        if (field && field->isVisible()) {
            m_nameField = field;
            connect(field, SIGNAL(accepted()), this, SLOT(nameFieldAccepted()));
            field->forceActiveFocus(Qt::TabFocusReason);
            const QString name = field->property("text").toString();
            QMetaObject::invokeMethod(
                field, "select", Q_ARG(int, 0), Q_ARG(int, int(QFileInfo(name).completeBaseName().size())));
        }
        repairSelectedFile();
    }
    emit standInChanged();
}

void FileDialogAssist::nameFieldAccepted()
{
    if (!m_standIn || !m_nameField)
        return;
    // Empty or whitespace-only input is ignored, so Return then does nothing.
    const QString typed = m_nameField->property("text").toString().trimmed();
    if (typed.isEmpty())
        return;
    const QString folder = m_standIn->property("currentFolder").toUrl().toLocalFile();
    // The typed name is resolved against the shown folder, so "../x" typed in /home/a gives
    // /home/x. If that is an existing folder, the dialog moves into it instead of accepting.
    const QString path = QDir::cleanPath(QDir(folder).filePath(typed));
    if (QFileInfo(path).isDir()) {
        m_standIn->setProperty("currentFolder", QUrl::fromLocalFile(path));
        return;
    }
    m_standIn->setProperty("selectedFile", QUrl::fromLocalFile(path));
    QMetaObject::invokeMethod(m_standIn, "accept");
}

void FileDialogAssist::chooseShownFolder()
{
    // After Qt has made its own choice for the folder just entered.
    QTimer::singleShot(0, this, [this] {
        if (!m_standIn || !m_standIn->inherits("QQuickFolderDialogImpl"))
            return;
        if (auto* list = m_standIn->findChild<QQuickItem*>(QStringLiteral("fileDialogListView")))
            list->setProperty("currentIndex", -1);
        m_standIn->setProperty("selectedFolder", m_standIn->property("currentFolder"));
    });
}

void FileDialogAssist::repairSelectedFile()
{
    if (!m_standIn)
        return;
    const QUrl selected = m_standIn->property("selectedFile").toUrl();
    // File URLs and other schemes pass through. The set below stores a file URL, so the change
    // signal it raises returns here instead of looping.
    if (selected.isEmpty() || !selected.scheme().isEmpty())
        return;
    // An empty suffix adds no extension; a choice that is not an absolute file path leaves the
    // selection as it was.
    const QString path = FileManager::savePath(selected, QString());
    if (!path.isEmpty())
        m_standIn->setProperty("selectedFile", QUrl::fromLocalFile(path));
}

} // namespace pagelark
