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
    // What the last Merge Backup File… added.
    property string mergeMessage

    contentWidth: availableWidth
    // Given with the width: the automatic height is not kept up once the width is set.
    contentHeight: form.implicitHeight
    clip: true

    DatabaseSettingsModel {
        id: dbModel
        objectName: "databaseSettingsModel"
        database: root.database
        backupStore: root.backupStore
        metadataCache: root.metadataCache
        settings: root.settings
        client: Http
    }
    readonly property var lookup: dbModel.lookup
    readonly property bool lookupRunning: lookup !== null && lookup.isRunning

    component Explanation: Text {
        Layout.fillWidth: true
        font.pixelSize: Theme.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
    component ActionButton: Button {
        property string symbol
        property string help
        property color symbolColor: Theme.text
        icon.source: symbol.length > 0 ? "image://symbol/" + symbol + "?color=" + encodeURIComponent(symbolColor.toString()) : ""
        icon.width: 14
        icon.height: 14
        hoverEnabled: true
        ToolTip.visible: hovered && help.length > 0
        ToolTip.text: help
        ToolTip.delay: 600
    }

    ColumnLayout {
        id: form
        width: root.availableWidth
        spacing: 18

        Item { implicitHeight: 2 }

        FormSection {
            title: qsTr("Backup")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Data Source")
                    font.pixelSize: Theme.body
                    color: Theme.text
                }
                SymbolPicker {
                    objectName: "dataSourcePicker"
                    accessibleName: qsTr("Data Source")
                    optionModel: root.database ? root.database.sourceOptions : null
                    currentIndex: root.database ? optionModel.indexOf(root.database.dataSource) : 0
                    onActivated: index => dbModel.chooseDataSource(optionModel.valueAt(index))
                }
            }
            FormRow {
                Symbol {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    name: "externaldrive.badge.timemachine"
                    size: 20
                    color: Theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "backupSummary"
                        text: dbModel.backupSummary
                        font.pixelSize: Theme.body
                        color: Theme.text
                    }
                    Text {
                        objectName: "removedSummary"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: dbModel.removedSummary
                        font.pixelSize: Theme.caption
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "lastBackedUp"
                        text: dbModel.lastBackedUpText
                        font.pixelSize: Theme.caption
                        color: Theme.secondaryText
                    }
                    Text {
                        objectName: "backupFailure"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: dbModel.backupFailureText
                        font.pixelSize: Theme.caption
                        color: Theme.readable(Theme.red, Theme.controlBackground)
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
                        text: qsTr("Back Up Now")
                        symbol: "arrow.down.doc"
                        help: qsTr("Merge the currently loaded Apple Books data into the backup")
                        enabled: dbModel.canBackUpNow
                        onClicked: dbModel.backUpNow()
                    }
                    ActionButton {
                        objectName: "showBackupButton"
                        text: FileManager.showItemLabel
                        symbol: "folder"
                        help: qsTr("Show the backup file in %1").arg(FileManager.name)
                        onClicked: FileManager.showItem(dbModel.backupFilePath)
                    }
                    ActionButton {
                        objectName: "saveBackupAsButton"
                        text: qsTr("Save Backup As…")
                        symbol: "square.and.arrow.up"
                        help: qsTr("Save a copy of the backup file to a location you choose (external drive, cloud folder, etc.)")
                        enabled: dbModel.canSaveBackupAs
                        onClicked: saveBackupDialog.ask(dbModel.proposedBackupName)
                    }
                    ActionButton {
                        objectName: "mergeBackupFileButton"
                        text: qsTr("Merge Backup File…")
                        symbol: "doc.text"
                        help: qsTr("Add what a saved backup file holds to this backup; nothing here is removed or replaced")
                        enabled: root.backupStore !== null && !dbModel.isMergingBackupFile
                        onClicked: {
                            root.mergeMessage = ""
                            mergeBackupDialog.currentFolder = saveBackupDialog.startFolder()
                            mergeBackupDialog.open()
                        }
                    }
                }
            }
            FormRow {
                visible: mergeResult.text.length > 0
                StatusLine {
                    id: mergeResult
                    objectName: "mergeBackupResult"
                    Layout.fillWidth: true
                    symbol: dbModel.isMergingBackupFile ? "arrow.clockwise" : "checkmark.circle"
                    text: dbModel.isMergingBackupFile ? qsTr("Merging the backup file…") : root.mergeMessage
                }
            }
            FormRow {
                Explanation {
                    text: qsTr("The backup is an app-owned snapshot of your highlights and notes. Every time your library loads from Apple Books it is merged in, so books removed from Apple Books stay in the backup.")
                }
            }
        }

        FormSection {
            title: qsTr("Book Metadata")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Explanation {
                    text: qsTr("Look up ISBN, publisher, publish date and description for every book — first from the book files on disk, then online for anything still missing. Results are cached, so books already looked up complete instantly.")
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
                            font.pixelSize: Theme.caption
                            color: Theme.secondaryText
                        }
                        Button {
                            objectName: "cancelLookupButton"
                            text: qsTr("Cancel")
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
                        text: qsTr("Look Up All Book Metadata")
                        symbol: "magnifyingglass"
                        help: qsTr("Run up to 4 parallel lookups across your whole library")
                        enabled: dbModel.canLookUp
                        onClicked: dbModel.startLookup()
                    }
                    ActionButton {
                        objectName: "retryMissingButton"
                        text: qsTr("Retry Books Without Metadata")
                        symbol: "arrow.clockwise"
                        help: qsTr("Look up again the books for which nothing was found before")
                        enabled: dbModel.canLookUp
                        onClicked: dbModel.retryBooksWithoutMetadata()
                    }
                    Text {
                        objectName: "metadataStatus"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: dbModel.metadataStatusText
                        font.pixelSize: Theme.caption
                        color: Theme.secondaryText
                    }
                }
            }
            FormRow {
                ActionButton {
                    objectName: "showCacheButton"
                    text: Qt.platform.os === "osx" ? qsTr("Reveal Cache in Finder") : qsTr("Show Cache in File Manager")
                    symbol: "folder"
                    help: qsTr("Show the metadata cache file (MetadataCache.json) in %1").arg(FileManager.name)
                    onClicked: FileManager.showItem(dbModel.cacheFilePath)
                }
                Item { Layout.fillWidth: true }
            }
        }

        FormSection {
            title: qsTr("Copied Marks")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                ActionButton {
                    objectName: "clearCopiedMarksButton"
                    text: qsTr("Clear All Copied Marks")
                    symbol: "trash"
                    symbolColor: Theme.readable(Theme.red, Theme.buttonFace)
                    palette.buttonText: Theme.readable(Theme.red, Theme.buttonFace)
                    help: qsTr("Remove all persisted copied checkmarks for annotations")
                    enabled: root.copiedStore !== null
                    onClicked: root.copiedStore.clearAll()
                }
                Item { Layout.fillWidth: true }
            }
        }

        FormSection {
            title: qsTr("Apple Books and Search")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SwitchRow {
                objectName: "followAppleBooksChanges"
                title: qsTr("Follow Changes in Apple Books")
                explanation: qsTr("Reload a couple of seconds after Apple Books saves a highlight or note")
                help: qsTr("Watch Apple Books' database while the library is shown from Apple Books")
                checked: root.settings ? root.settings.followAppleBooksChanges : true
                onToggled: checked => root.settings.followAppleBooksChanges = checked
            }
            SwitchRow {
                objectName: "searchIgnoresAccents"
                divider: false
                title: qsTr("Ignore Accents When Searching a Book")
                explanation: qsTr("The pane's search finds \u201ccafe\u201d in \u201cCaf\u00e9\u201d, as the search of all highlights does")
                help: qsTr("Compare the pane's search without case, accents or ligatures")
                checked: root.settings ? root.settings.searchIgnoresAccents : false
                onToggled: checked => root.settings.searchIgnoresAccents = checked
            }
        }

        FormSection {
            title: qsTr("Export and Sync")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SwitchRow {
                objectName: "includeChapterTitlesInExports"
                title: qsTr("Include Chapter Titles in Exports")
                explanation: qsTr("A chapter line above each chapter's first annotation; a Chapter column in CSV")
                help: qsTr("Chapters come from the book's EPUB on this computer, or from Apple Books")
                checked: root.settings ? root.settings.includeChapterTitlesInExports : false
                onToggled: checked => root.settings.includeChapterTitlesInExports = checked
            }
            SwitchRow {
                objectName: "isoDatesInCsv"
                divider: false
                title: qsTr("ISO 8601 Dates in CSV")
                explanation: qsTr("Write CSV dates as 2025-03-01T09:30:00Z instead of in your date format")
                help: qsTr("CSV exports give every date in UTC in ISO 8601, which spreadsheets and scripts read the same everywhere")
                checked: root.settings ? root.settings.isoDatesInCsv : false
                onToggled: checked => root.settings.isoDatesInCsv = checked
            }
            SwitchRow {
                objectName: "syncAfterEachLoad"
                title: qsTr("Sync After Each Load")
                readonly property string folder: root.settings ? root.settings.notesFolder : ""
                explanation: folder.length > 0 ? qsTr("Keep %1 in step whenever the library loads").arg(folder)
                                               : qsTr("Choose a folder with File Access › Sync to Folder… first")
                help: qsTr("After every load of the library, sync the highlights into the notes folder")
                enabled: folder.length > 0
                checked: root.settings ? root.settings.syncAfterEachLoad : false
                onToggled: checked => root.settings.syncAfterEachLoad = checked
            }
        }

        FormSection {
            title: qsTr("Data Filtering")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SwitchRow {
                objectName: "hideMissingData"
                divider: false
                title: qsTr("Hide Books with Missing Data")
                explanation: qsTr("Hide books that appear as '[Missing Book Data]'")
                help: qsTr("When enabled, books without proper metadata will be hidden from the library view")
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
                        text: loading ? qsTr("Loading...") : qsTr("Reload && Include Orphaned Annotations") // "&&" shows one ampersand
                        symbol: loading ? "" : "arrow.clockwise.circle.fill"
                        help: qsTr("Force reload all data and include annotations that don't have matching book data")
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
                        Symbol { name: "checkmark.circle.fill"; size: 13; color: Theme.readable(Theme.green, Theme.controlBackground, 3) }
                        Text {
                            objectName: "reloadSuccessMessage"
                            text: dbModel.reloadSuccessMessage
                            font.pixelSize: Theme.caption
                            color: Theme.readable(Theme.green, Theme.controlBackground)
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
                        text: qsTr("Re-apply Highlight Colors")
                        symbol: "paintbrush.pointed"
                        help: qsTr("Recompute and reapply highlight colors based on the latest mapping")
                        enabled: root.database !== null
                        onClicked: root.database.reapplyHighlightColors()
                    }
                    ActionButton {
                        objectName: "runDiagnosticsSettingsButton"
                        text: qsTr("Run Database Diagnostics")
                        symbol: "chevron.left.forwardslash.chevron.right"
                        help: qsTr("Check database for content and identify potential issues")
                        enabled: root.database !== null
                        onClicked: diagnostics.open()
                    }
                }
            }
        }

        Item { implicitHeight: 8 }
    }

    SaveFileDialog {
        id: saveBackupDialog
        dialogName: "saveBackupDialog"
        title: qsTr("Save Backup")
        message: qsTr("Choose where to save a copy of your highlights and notes backup.")
        nameFilters: [qsTr("JSON (*.json)")]
        defaultSuffix: "json"
        onChosen: (path) => {
            const error = dbModel.saveBackupCopy(path)
            if (error.length > 0)
                errorAlert.show(qsTr("Couldn’t Save the Backup"), error)
        }
    }

    FileDialog {
        id: mergeBackupDialog
        objectName: "mergeBackupDialog"
        title: qsTr("Merge Backup File")
        fileMode: FileDialog.OpenFile
        acceptLabel: qsTr("Merge")
        nameFilters: [qsTr("JSON (*.json)"), qsTr("All files (*)")]
        onAccepted: dbModel.mergeBackupFile(selectedFile)
    }
    FileDialogAssist {
        dialog: mergeBackupDialog
        messageItem: mergeBackupMessage
    }
    Label {
        id: mergeBackupMessage
        visible: false
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 6
        text: qsTr("Choose a saved backup (a Save Backup As copy, or one from another computer). What it holds is added; nothing in this backup is removed.")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Connections {
        target: dbModel
        function onBackupFileMerged(ok, message) {
            if (ok)
                root.mergeMessage = message
            else
                errorAlert.show(qsTr("Couldn’t Merge the Backup File"), message)
        }
    }

    ErrorAlert {
        id: errorAlert
        objectName: "backupErrorAlert"
    }

    AlertDialog {
        id: reloadConfirmation
        objectName: "reloadConfirmation"
        title: qsTr("Reload Database")
        symbol: "arrow.clockwise.circle.fill"
        symbolColor: Theme.accentText
        message: qsTr("This will reload all books and annotations from the database, including annotations that don't have matching book information. These will appear as '[Missing Book Data]'.")
        acceptText: qsTr("Reload with Orphaned Annotations")
        rejectText: qsTr("Cancel")
        onAccepted: dbModel.reloadIncludingOrphans()
    }

    DatabaseDiagnosticsView {
        id: diagnostics
        database: root.database
    }
}
