import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Pagelark

// A save dialog: the desktop's own where the platform offers one, else Qt's, finished by
// FileDialogAssist. It starts in the folder last saved into (or Documents, or home), proposes
// a name, asks before replacing a file, and reports the chosen local path.
Item {
    id: root
    property string title
    // Shown with the dialog where there is room for it.
    property string message
    property var nameFilters: []
    property string defaultSuffix
    // The object name of the inner FileDialog, for tests and accessibility tools.
    property string dialogName
    readonly property alias dialog: dialog
    readonly property bool busy: dialog.visible || replaceAlert.visible
    // A local path; the file may exist, the user agreed to replace it.
    signal chosen(string path)

    // The name proposed last, offered again when the user goes back from the replace question.
    property string proposedName

    function startFolder() {
        return SaveLocation ? SaveLocation.startFolder()
                                                                   : FileManager.defaultSaveFolder()
    }

    function ask(name) {
        open(startFolder(), name)
    }

    function open(folder, name) {
        proposedName = name
        dialog.currentFolder = folder
        dialog.selectedFile = FileManager.fileInFolder(folder, name)
        dialog.open()
    }

    function finish(path) {
        if (SaveLocation)
            SaveLocation.remember(path)
        root.chosen(path)
    }

    FileDialog {
        id: dialog
        objectName: root.dialogName
        title: root.title
        fileMode: FileDialog.SaveFile
        acceptLabel: qsTr("Save")
        nameFilters: root.nameFilters
        defaultSuffix: root.defaultSuffix
        // Asked below, the same way on every platform.
        options: FileDialog.DontConfirmOverwrite
        onAccepted: {
            const path = FileManager.savePath(selectedFile, root.defaultSuffix)
            if (path.length === 0) {
                // Nothing that names a file: the dialog comes back as it was.
                root.open(root.startFolder(), root.proposedName)
                return
            }
            if (FileManager.isFile(path)) {
                replaceAlert.path = path
                replaceAlert.open()
                return
            }
            root.finish(path)
        }
    }

    FileDialogAssist {
        dialog: dialog
        messageItem: root.message.length > 0 ? messageLine : null
    }

    Label {
        id: messageLine
        objectName: root.dialogName.length > 0 ? root.dialogName + "Message" : ""
        visible: false
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 6
        text: root.message
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    AlertDialog {
        id: replaceAlert
        objectName: root.dialogName.length > 0 ? root.dialogName + "Replace" : ""
        property string path
        symbol: "exclamationmark.triangle"
        title: qsTr("“%1” already exists. Do you want to replace it?").arg(FileManager.fileName(path))
        message: qsTr("A file with the same name already exists in this folder. Replacing it will overwrite its current contents.")
        acceptText: qsTr("Replace")
        rejectText: qsTr("Cancel")
        onAccepted: root.finish(path)
        // Back to the dialog, in the same folder with the same name.
        onRejected: root.open(FileManager.folderOf(path), FileManager.fileName(path))
    }
}
