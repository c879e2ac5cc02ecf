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
    // What to run when the folder chooser closes, whatever the user chose.
    property var folderCompletion: null

    ContentController {
        id: controller
        libraryStore: database
        displaySettings: settings
        copiedMarks: copiedStore
        bookPreferences: bookPrefs
        // The pane may be loading the book just selected: reveal once it is there.
        onRevealAnnotation: row => Qt.callLater(() => { if (detailLoader.item) detailLoader.item.revealCard(row) })
    }

    Shortcut {
        objectName: "searchHighlightsShortcut"
        sequence: "Ctrl+Shift+F"
        onActivated: sidebar.searchHighlights()
    }

    function chooseDataFolder(completion) {
        folderCompletion = completion
        folderDialog.currentFolder = folderAccess.startFolder()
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
        title: "Choose Apple Books Data Folder"
        acceptLabel: "Choose"
        onAccepted: {
            folderAccess.saveGrant(selectedFolder)
            root.finishChoosing()
        }
        onRejected: root.finishChoosing()
    }

    // First appearance: load with a stored grant; without one, ask for the folder first.
    Timer {
        id: firstLaunchTimer
        interval: 200
        onTriggered: root.chooseDataFolder(() => database.loadLibrary(false))
    }
    Component.onCompleted: {
        if (folderAccess.hasGrant()) {
            if (controller.storeBookCount === 0 && !database.isLoading)
                database.loadLibrary(false)
        } else {
            firstLaunchTimer.start()
        }
    }
    Connections {
        target: database
        function onDataSourceChanged() { database.loadLibrary(false) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Toolbar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 48
            color: theme.toolbar
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: theme.separator
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 10

                Text {
                    text: "Pagelark"
                    font.pixelSize: theme.headline + 1
                    font.weight: Font.DemiBold
                    color: theme.text
                }
                Item { Layout.fillWidth: true }
                SegmentedControl {
                    objectName: "sourcePicker"
                    options: ["Apple Books", "Backup"]
                    currentIndex: database.dataSource
                    help: "Switch between live Apple Books data and your backup. Use Backup to view highlights from books removed from Apple Books."
                    onActivated: (index) => database.dataSource = index
                }
                ToolbarButton {
                    objectName: "statisticsButton"
                    text: "Statistics"
                    symbol: "chart.bar.xaxis"
                    help: "Show library statistics"
                    onClicked: root.showStatistics()
                }
                ToolbarButton {
                    objectName: "exportBooksButton"
                    text: "Export Books"
                    symbol: "square.and.arrow.up"
                    help: "Export highlights from multiple books to a single file"
                    onClicked: root.showBulkExport()
                }
                ToolbarButton {
                    objectName: "refreshButton"
                    text: "Refresh"
                    symbol: "arrow.clockwise"
                    help: "Reload the library from " + (database.dataSource === 1 ? "Backup" : "Apple Books")
                    onClicked: database.loadLibrary(false)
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
                color: theme.separator
            }

            Rectangle {
                id: sidebarColumn
                objectName: "sidebarColumn"
                SplitView.minimumWidth: 280
                SplitView.preferredWidth: 330
                SplitView.maximumWidth: 440
                color: theme.sidebar

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    Text {
                        Layout.leftMargin: 16
                        Layout.topMargin: 14
                        Layout.bottomMargin: 10
                        text: "Library"
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: theme.text
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        LoadingView {
                            objectName: "loadingView"
                            anchors.fill: parent
                            visible: database.isLoading && controller.storeBookCount === 0
                        }
                        ErrorView {
                            objectName: "errorView"
                            anchors.fill: parent
                            visible: !(database.isLoading && controller.storeBookCount === 0)
                                     && database.errorMessage.length > 0
                            errorMessage: database.errorMessage
                            onRetry: database.loadLibrary(false)
                            onChooseFolder: root.chooseDataFolder(() => database.loadLibrary(false))
                        }
                        LibrarySidebarView {
                            id: sidebar
                            objectName: "librarySidebar"
                            anchors.fill: parent
                            visible: !(database.isLoading && controller.storeBookCount === 0)
                                     && database.errorMessage.length === 0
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
                color: theme.window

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
                    title: "No book selected"
                    message: "Choose a book in the library to read its highlights and notes."
                }
            }
        }
    }
}
