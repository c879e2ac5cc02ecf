import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Pagelark

// The main window's content: toolbar, library sidebar and the detail pane of the selected book.
Item {
    id: root
    objectName: "contentView"

    property alias controller: controller
    property alias folderDialog: folderDialog
    property alias notesSync: notesSync
    // What to run when the folder chooser closes, whatever the user chose.
    property var folderCompletion: null

    ContentController {
        id: controller
        libraryStore: LibraryStore
        displaySettings: Settings
        copiedMarks: CopiedMarks
        bookPreferences: BookPrefs
        // The pane may be loading the book just selected: reveal once it is there.
        onRevealAnnotation: row => Qt.callLater(() => { if (detailLoader.item) detailLoader.item.revealCard(row) })
    }

    Shortcut {
        objectName: "searchHighlightsShortcut"
        sequences: Shortcuts.keys("searchHighlights")
        onActivated: sidebar.searchHighlights()
    }

    NotesSyncController {
        id: notesSync
        objectName: "notesSync"
        libraryStore: LibraryStore
        displaySettings: Settings
        metadataCache: MetadataCache
    }
    // The sync sheet while it is open.
    property var syncSheet: null

    // "Sync to Folder…": the folder chooser opens on the remembered folder; choosing one syncs
    // into it, with the sheet showing progress and the result.
    function syncToFolder() {
        notesFolderAssist.startFolder = notesSync.folder.length > 0 ? notesSync.folderUrl
                                                                    : FileManager.defaultSaveFolder()
        notesFolderDialog.currentFolder = notesFolderAssist.startFolder
        notesFolderDialog.open()
    }
    function showSyncSheet() {
        if (!syncSheet) {
            syncSheet = notesSyncSheet.createObject(root, { sync: notesSync })
            syncSheet.open()
        }
    }
    Component {
        id: notesSyncSheet
        NotesSyncView {
            onChooseFolder: root.syncToFolder()
            onClosed: {
                root.syncSheet = null
                destroy()
            }
        }
    }
    FolderDialog {
        id: notesFolderDialog
        objectName: "notesFolderDialog"
        title: qsTr("Sync Highlights to Folder")
        acceptLabel: qsTr("Sync")
        onAccepted: {
            root.showSyncSheet()
            notesSync.syncTo(selectedFolder)
        }
    }
    FileDialogAssist {
        id: notesFolderAssist
        objectName: "notesFolderAssist"
        dialog: notesFolderDialog
        messageItem: notesFolderMessage
    }
    Label {
        id: notesFolderMessage
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 6
        text: qsTr("Pagelark writes one Markdown file per book into this folder and keeps it in step.")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    // A sync after a load runs unseen; one that failed opens the sheet, so it is not missed.
    Connections {
        target: notesSync
        function onFinished() {
            if (!notesSync.succeeded)
                root.showSyncSheet()
        }
    }

    function chooseDataFolder(completion) {
        folderCompletion = completion
        folderAssist.startFolder = FolderAccess.startFolder()
        folderDialog.currentFolder = folderAssist.startFolder
        folderDialog.open()
    }
    function finishChoosing() {
        const completion = folderCompletion
        folderCompletion = null
        if (completion)
            completion()
    }

    // The sheets start afresh every time they open.
    function showStatistics() {
        statsSheet.createObject(root).open()
    }
    function showBulkExport() {
        exportSheet.createObject(root, { library: controller.library }).open()
    }
    Component {
        id: statsSheet
        StatsView {
            database: controller.libraryStore
            onClosed: destroy()
        }
    }
    Component {
        id: exportSheet
        MultiBookExportView {
            onClosed: destroy()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: qsTr("Choose Apple Books Data Folder")
        acceptLabel: qsTr("Choose")
        onAccepted: {
            FolderAccess.saveGrant(selectedFolder)
            root.finishChoosing()
        }
        onRejected: root.finishChoosing()
    }
    FileDialogAssist {
        id: folderAssist
        dialog: folderDialog
        messageItem: folderMessage
    }
    Label {
        id: folderMessage
        objectName: "folderDialogMessage"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 6
        text: qsTr("Select the folder that contains the Apple Books databases (AEAnnotation and BKLibrary).")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    // First appearance: load with a stored grant; without one, ask for the folder first.
    Timer {
        id: firstLaunchTimer
        interval: 200
        onTriggered: root.chooseDataFolder(() => LibraryStore.loadLibrary(false))
    }
    Component.onCompleted: {
        if (FolderAccess.hasGrant()) {
            if (controller.storeBookCount === 0 && !LibraryStore.isLoading)
                LibraryStore.loadLibrary(false)
        } else {
            firstLaunchTimer.start()
        }
    }

    // Find: the search field of the pane the keyboard is in (the book's when a book is shown
    // and the keyboard is not in the sidebar).
    Shortcut {
        objectName: "findShortcut"
        sequences: Shortcuts.keys("find")
        onActivated: {
            const inSidebar = root.isInside(root.Window.activeFocusItem, sidebarColumn)
            if (detailLoader.item && !inSidebar) {
                detailLoader.item.focusSearch()
            } else if (sidebar.visible) {
                sidebar.search.field.forceActiveFocus(Qt.ShortcutFocusReason)
                sidebar.search.field.selectAll()
            }
        }
    }
    function isInside(item, ancestor) {
        for (let p = item; p; p = p.parent) {
            if (p === ancestor)
                return true
        }
        return false
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Toolbar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 48
            color: Theme.toolbar
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 10

                Text {
                    text: qsTr("Pagelark")
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font.pixelSize: Theme.headline + 1
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Item { Layout.fillWidth: true }
                SegmentedControl {
                    objectName: "sourcePicker"
                    accessibleName: qsTr("Source")
                    optionModel: LibraryStore.sourceOptions
                    currentIndex: optionModel.indexOf(LibraryStore.dataSource)
                    help: qsTr("Switch between live Apple Books data and your backup. Use Backup to view highlights from books removed from Apple Books.")
                    onActivated: (index) => LibraryStore.switchDataSource(optionModel.valueAt(index))
                }
                ToolbarButton {
                    objectName: "statisticsButton"
                    text: qsTr("Statistics")
                    symbol: "chart.bar.xaxis"
                    help: qsTr("Show library statistics")
                    onClicked: root.showStatistics()
                }
                ToolbarButton {
                    objectName: "exportBooksButton"
                    text: qsTr("Export Books")
                    symbol: "square.and.arrow.up"
                    help: qsTr("Export highlights from multiple books to a single file")
                    onClicked: root.showBulkExport()
                }
                ToolbarButton {
                    objectName: "refreshButton"
                    text: qsTr("Refresh")
                    symbol: "arrow.clockwise"
                    help: LibraryStore.dataSource === DataSource.Backup ? qsTr("Reload the library from Backup") : qsTr("Reload the library from Apple Books")
                    onClicked: LibraryStore.loadLibrary(false)
                }
            }
        }

        SplitView {
            id: split
            objectName: "splitView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 1
                color: Theme.separator
            }

            Rectangle {
                id: sidebarColumn
                objectName: "sidebarColumn"
                SplitView.minimumWidth: 280
                SplitView.preferredWidth: 330
                SplitView.maximumWidth: 440
                color: Theme.sidebar

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    Text {
                        Layout.leftMargin: 16
                        Layout.topMargin: 14
                        Layout.bottomMargin: 10
                        text: qsTr("Library")
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        LoadingView {
                            objectName: "loadingView"
                            anchors.fill: parent
                            visible: LibraryStore.isLoading && controller.storeBookCount === 0
                        }
                        ErrorView {
                            objectName: "errorView"
                            anchors.fill: parent
                            visible: !(LibraryStore.isLoading && controller.storeBookCount === 0)
                                     && LibraryStore.errorMessage.length > 0
                            errorMessage: LibraryStore.errorMessage
                            onRetry: LibraryStore.loadLibrary(false)
                            onChooseFolder: root.chooseDataFolder(() => LibraryStore.loadLibrary(false))
                        }
                        LibrarySidebarView {
                            id: sidebar
                            objectName: "librarySidebar"
                            anchors.fill: parent
                            visible: !(LibraryStore.isLoading && controller.storeBookCount === 0)
                                     && LibraryStore.errorMessage.length === 0
                            library: controller.library
                            librarySearch: controller.librarySearch
                            onResultChosen: row => controller.openSearchResult(row)
                        }
                    }
                }
            }

            Rectangle {
                objectName: "detailColumn"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 560
                color: Theme.window

                Loader {
                    id: detailLoader
                    objectName: "detailLoader"
                    anchors.fill: parent
                    active: controller.library.hasSelectedBook
                    sourceComponent: AnnotationsDetailView {
                        controller: root.controller
                    }
                }
                EmptyStateView {
                    objectName: "noBookSelected"
                    anchors.fill: parent
                    visible: !detailLoader.active
                    icon: "book.pages"
                    title: qsTr("No book selected")
                    message: qsTr("Choose a book in the library to read its highlights and notes.")
                }
            }
        }
    }
}
