import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Pagelark

// The "Database" tab: the data source, the backup, the library-wide metadata lookup, copied
// marks and the library store's maintenance actions.
ScrollView {
    id: root
    property var settings: null
    property var database: null
    property var copiedStore: null
    property var backupStore: null
    property var metadataCache: null
    readonly property alias model: dbModel

    contentWidth: availableWidth
    clip: true

    DatabaseSettingsModel {
        id: dbModel
        objectName: "databaseSettingsModel"
        database: root.database
        backupStore: root.backupStore
        metadataCache: root.metadataCache
        settings: root.settings
        client: httpClient
    }
    readonly property var lookup: dbModel.lookup
    readonly property bool lookupRunning: lookup !== null && lookup.isRunning

    component Explanation: Text {
        Layout.fillWidth: true
        font.pixelSize: theme.caption
        color: theme.secondaryText
        wrapMode: Text.Wrap
    }
    component ActionButton: Button {
        property string symbol
        property string help
        property color symbolColor: theme.text
        icon.source: symbol.length > 0 ? "image://symbol/" + symbol + "?color=" + encodeURIComponent(symbolColor.toString()) : ""
        icon.width: 14
        icon.height: 14
        hoverEnabled: true
        ToolTip.visible: hovered && help.length > 0
        ToolTip.text: help
        ToolTip.delay: 600
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 18

        Item { implicitHeight: 2 }

        FormSection {
            title: "Backup"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Text {
                    Layout.fillWidth: true
                    text: "Data Source"
                    font.pixelSize: theme.body
                    color: theme.text
                }
                SymbolPicker {
                    objectName: "dataSourcePicker"
                    options: [
                        { text: "Apple Books", symbol: "book" },
                        { text: "Backup", symbol: "externaldrive.badge.timemachine" }
                    ]
                    currentIndex: root.database ? root.database.dataSource : 0
                    onActivated: index => dbModel.chooseDataSource(index)
                }
            }
            FormRow {
                Symbol {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    name: "externaldrive.badge.timemachine"
                    size: 20
                    color: theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "backupSummary"
                        text: dbModel.backupSummary
                        font.pixelSize: theme.body
                        color: theme.text
                    }
                    Text {
                        objectName: "lastBackedUp"
                        text: dbModel.lastBackedUpText
                        font.pixelSize: theme.caption
                        color: theme.secondaryText
                    }
                    Text {
                        objectName: "backupFailure"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: dbModel.backupFailureText
                        font.pixelSize: theme.caption
                        color: theme.red
                        wrapMode: Text.Wrap
                    }
                }
            }
            FormRow {
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    ActionButton {
                        objectName: "backUpNowButton"
                        text: "Back Up Now"
                        symbol: "arrow.down.doc"
                        help: "Merge the currently loaded Apple Books data into the backup"
                        enabled: dbModel.canBackUpNow
                        onClicked: dbModel.backUpNow()
                    }
                    ActionButton {
                        objectName: "showBackupButton"
                        text: FileManager.showItemLabel
                        symbol: "folder"
                        help: "Show the backup file in " + FileManager.name
                        onClicked: FileManager.showItem(dbModel.backupFilePath)
                    }
                    ActionButton {
                        objectName: "saveBackupAsButton"
                        text: "Save Backup As…"
                        symbol: "square.and.arrow.up"
                        help: "Save a copy of the backup file to a location you choose (external drive, cloud folder, etc.)"
                        enabled: dbModel.canSaveBackupAs
                        onClicked: {
                            saveBackupDialog.currentFolder = root.saveFolder
                            saveBackupDialog.selectedFile = root.saveFolder + "/" + dbModel.proposedBackupName
                            saveBackupDialog.open()
                        }
                    }
                }
            }
            FormRow {
                Explanation {
                    text: "The backup is an app-owned snapshot of your highlights and notes. Every time your library loads from Apple Books it is merged in, so books removed from Apple Books stay in the backup."
                }
            }
        }

        FormSection {
            title: "Book Metadata"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Explanation {
                    text: "Look up ISBN, publisher, publish date and description for every book — first from the book files on disk, then online for anything still missing. Results are cached, so books already looked up complete instantly."
                }
            }
            FormRow {
                visible: root.lookupRunning
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    ProgressBar {
                        objectName: "lookupProgress"
                        Layout.fillWidth: true
                        from: 0
                        to: root.lookup ? Math.max(1, root.lookup.total) : 1
                        value: root.lookup ? root.lookup.completed : 0
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "lookupProgressText"
                            Layout.fillWidth: true
                            text: dbModel.lookupProgressText
                            font.pixelSize: theme.caption
                            color: theme.secondaryText
                        }
                        Button {
                            objectName: "cancelLookupButton"
                            text: "Cancel"
                            onClicked: dbModel.cancelLookup()
                        }
                    }
                }
            }
            FormRow {
                visible: !root.lookupRunning
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    ActionButton {
                        objectName: "lookUpAllButton"
                        text: "Look Up All Book Metadata"
                        symbol: "magnifyingglass"
                        help: "Run up to 4 parallel lookups across your whole library"
                        enabled: dbModel.canLookUp
                        onClicked: dbModel.startLookup()
                    }
                    ActionButton {
                        objectName: "retryMissingButton"
                        text: "Retry Books Without Metadata"
                        symbol: "arrow.clockwise"
                        help: "Look up again the books for which nothing was found before"
                        enabled: dbModel.canLookUp
                        onClicked: dbModel.retryBooksWithoutMetadata()
                    }
                    Text {
                        objectName: "metadataStatus"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: dbModel.metadataStatusText
                        font.pixelSize: theme.caption
                        color: theme.secondaryText
                    }
                }
            }
            FormRow {
                ActionButton {
                    objectName: "showCacheButton"
                    text: Qt.platform.os === "osx" ? "Reveal Cache in Finder" : "Show Cache in File Manager"
                    symbol: "folder"
                    help: "Show the metadata cache file (MetadataCache.json) in " + FileManager.name
                    onClicked: FileManager.showItem(dbModel.cacheFilePath)
                }
                Item { Layout.fillWidth: true }
            }
        }

        FormSection {
            title: "Copied Marks"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                ActionButton {
                    objectName: "clearCopiedMarksButton"
                    text: "Clear All Copied Marks"
                    symbol: "trash"
                    symbolColor: theme.red
                    palette.buttonText: theme.red
                    help: "Remove all persisted copied checkmarks for annotations"
                    enabled: root.copiedStore !== null
                    onClicked: root.copiedStore.clearAll()
                }
                Item { Layout.fillWidth: true }
            }
        }

        FormSection {
            title: "Apple Books and Exports"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SwitchRow {
                objectName: "followAppleBooksChanges"
                title: "Follow Changes in Apple Books"
                explanation: "Reload a couple of seconds after Apple Books saves a highlight or note"
                help: "Watch Apple Books' database while the library is shown from Apple Books"
                checked: root.settings ? root.settings.followAppleBooksChanges : true
                onToggled: checked => root.settings.followAppleBooksChanges = checked
            }
            SwitchRow {
                objectName: "searchIgnoresAccents"
                title: "Ignore Accents When Searching a Book"
                explanation: "The pane's search finds \u201ccafe\u201d in \u201cCaf\u00e9\u201d, as the search of all highlights does"
                help: "Compare the pane's search without case, accents or ligatures"
                checked: root.settings ? root.settings.searchIgnoresAccents : false
                onToggled: checked => root.settings.searchIgnoresAccents = checked
            }
            SwitchRow {
                objectName: "includeChapterTitlesInExports"
                divider: false
                title: "Include Chapter Titles in Exports"
                explanation: "A chapter line above each chapter's first annotation; a Chapter column in CSV"
                help: "Chapters come from the book's EPUB on this computer, or from Apple Books"
                checked: root.settings ? root.settings.includeChapterTitlesInExports : false
                onToggled: checked => root.settings.includeChapterTitlesInExports = checked
            }
        }

        FormSection {
            title: "Data Filtering"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SwitchRow {
                objectName: "hideMissingData"
                divider: false
                title: "Hide Books with Missing Data"
                explanation: "Hide books that appear as '[Missing Book Data]'"
                help: "When enabled, books without proper metadata will be hidden from the library view"
                checked: root.settings ? root.settings.hideMissingBookData : false
                onToggled: checked => root.settings.hideMissingBookData = checked
            }
            FormRow {
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    ActionButton {
                        id: reloadButton
                        objectName: "reloadWithOrphansButton"
                        readonly property bool loading: root.database !== null && root.database.isLoading
                        text: loading ? "Loading..." : "Reload && Include Orphaned Annotations" // "&&" shows one ampersand
                        symbol: loading ? "" : "arrow.clockwise.circle.fill"
                        help: "Force reload all data and include annotations that don't have matching book data"
                        enabled: root.database !== null
                        onClicked: reloadConfirmation.open()
                        BusyIndicator {
                            visible: reloadButton.loading
                            running: visible
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            x: 6
                        }
                    }
                    RowLayout {
                        objectName: "reloadSuccess"
                        visible: dbModel.reloadSuccessMessage.length > 0
                        spacing: 5
                        Symbol { name: "checkmark.circle.fill"; size: 13; color: theme.green }
                        Text {
                            objectName: "reloadSuccessMessage"
                            text: dbModel.reloadSuccessMessage
                            font.pixelSize: theme.caption
                            color: theme.green
                        }
                    }
                }
            }
            FormRow {
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    ActionButton {
                        objectName: "reapplyColorsButton"
                        text: "Re-apply Highlight Colors"
                        symbol: "paintbrush.pointed"
                        help: "Recompute and reapply highlight colors based on the latest mapping"
                        enabled: root.database !== null
                        onClicked: root.database.reapplyHighlightColors()
                    }
                    ActionButton {
                        objectName: "runDiagnosticsSettingsButton"
                        text: "Run Database Diagnostics"
                        symbol: "chevron.left.forwardslash.chevron.right"
                        help: "Check database for content and identify potential issues"
                        enabled: root.database !== null
                        onClicked: diagnostics.open()
                    }
                }
            }
        }

        Item { implicitHeight: 8 }
    }

    // Where the save dialog starts.
    property url saveFolder: FileManager.defaultSaveFolder()

    FileDialog {
        id: saveBackupDialog
        objectName: "saveBackupDialog"
        title: "Save Backup"
        fileMode: FileDialog.SaveFile
        nameFilters: ["JSON (*.json)"]
        defaultSuffix: "json"
        onAccepted: {
            const url = selectedFile.toString()
            const error = url.startsWith("file:") ? dbModel.saveBackupCopy(url) : "No file name was given."
            if (error.length > 0)
                errorAlert.show("Couldn’t Save the Backup", error)
        }
    }

    ErrorAlert {
        id: errorAlert
        objectName: "backupErrorAlert"
    }

    Dialog {
        id: reloadConfirmation
        objectName: "reloadConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 400
        padding: 20
        title: "Reload Database"
        closePolicy: Popup.CloseOnEscape
        background: Rectangle {
            color: theme.controlBackground
            radius: 10
            border.width: 1
            border.color: theme.separator
        }
        header: Item { implicitHeight: 0 }
        contentItem: ColumnLayout {
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: reloadConfirmation.title
                font.pixelSize: theme.headline
                font.weight: Font.DemiBold
                color: theme.text
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                Layout.fillWidth: true
                text: "This will reload all books and annotations from the database, including annotations that don't have matching book information. These will appear as '[Missing Book Data]'."
                font.pixelSize: theme.body
                color: theme.secondaryText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Button {
                objectName: "confirmReloadButton"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: "Reload with Orphaned Annotations"
                onClicked: {
                    reloadConfirmation.close()
                    dbModel.reloadIncludingOrphans()
                }
            }
            Button {
                objectName: "cancelReloadButton"
                Layout.fillWidth: true
                text: "Cancel"
                highlighted: true
                onClicked: reloadConfirmation.close()
            }
        }
    }

    DatabaseDiagnosticsView {
        id: diagnostics
        database: root.database
    }
}
