import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Pagelark

// "Export Books": the sidebar's books with a tick each, a format, and one combined file.
// Made afresh every time it opens, so every book starts ticked and the format at Markdown.
Sheet {
    id: sheet
    objectName: "multiBookExportView"
    // The LibraryListModel whose shown books the sheet lists.
    property var library: null
    readonly property alias model: exportModel
    // Where the save dialog starts.
    property url saveFolder: FileManager.defaultSaveFolder()

    width: 540
    height: 580

    function startExport() {
        if (!exportModel.canExport || saveDialog.visible)
            return
        saveDialog.currentFolder = saveFolder
        saveDialog.selectedFile = FileManager.fileInFolder(saveFolder, exportModel.suggestedFileName)
        saveDialog.open()
    }

    function exportTo(url) {
        // Only a file the dialog named: never a path relative to wherever the app runs.
        const error = url.toString().startsWith("file:") ? exportModel.exportTo(url.toString()) : "No file name was given."
        if (error.length === 0)
            sheet.close()
        else
            errorAlert.show("Couldn’t Export Books", error)
    }

    Component.onCompleted: {
        if (library)
            exportModel.takeBooksShownBy(library)
    }

    ExportBooksSheetModel {
        id: exportModel
        objectName: "exportModel"
        includeChapters: typeof settings !== "undefined" && settings ? settings.includeChapterTitlesInExports : false
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && !saveDialog.visible && !errorAlert.visible
        onActivated: sheet.startExport()
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.topMargin: 20
            Layout.leftMargin: 20
            text: "Export Books"
            font.pixelSize: 26
            font.weight: Font.Bold
            color: theme.text
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            Text {
                text: "Format"
                font.pixelSize: theme.body
                color: theme.text
            }
            SegmentedPicker {
                objectName: "formatPicker"
                Layout.fillWidth: true
                options: exportModel.formatNames.map((name, i) => ({ text: name, symbol: exportModel.formatSymbols[i] }))
                currentIndex: exportModel.format
                onActivated: index => exportModel.format = index
            }
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 8
            Button {
                objectName: "selectAllButton"
                text: "Select All"
                enabled: exportModel.canSelectAll
                onClicked: exportModel.selectAll()
            }
            Button {
                objectName: "deselectAllButton"
                text: "Deselect All"
                enabled: exportModel.canDeselectAll
                onClicked: exportModel.deselectAll()
            }
            Item { Layout.fillWidth: true }
        }

        Text {
            objectName: "exportSummary"
            Layout.leftMargin: 20
            text: exportModel.summary
            font.pixelSize: theme.caption
            color: theme.secondaryText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            radius: 8
            color: theme.controlBackground
            border.width: 1
            border.color: theme.separator
            clip: true

            ListView {
                id: bookList
                objectName: "exportBookList"
                anchors.fill: parent
                anchors.margins: 1
                model: exportModel
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: row
                    required property int index
                    required property string title
                    required property string author
                    required property int annotationCount
                    required property string annotationCountHelp
                    required property bool included
                    width: bookList.width
                    height: 48

                    Rectangle {
                        visible: row.index > 0
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 44
                        height: 1
                        color: theme.separator
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 14
                        spacing: 8
                        CheckBox {
                            objectName: "bookCheckBox" + row.index
                            checked: row.included
                            onToggled: exportModel.setIncluded(row.index, checked)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: row.title
                                font.pixelSize: theme.body
                                color: theme.text
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.author
                                font.pixelSize: theme.caption
                                color: theme.secondaryText
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            text: row.annotationCount
                            font.pixelSize: theme.caption
                            color: theme.secondaryText
                            HoverHandler { id: countHover }
                            ToolTip.visible: countHover.hovered
                            ToolTip.text: row.annotationCountHelp
                            ToolTip.delay: 600
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: sheet.close()
            }
            Button {
                objectName: "exportButton"
                text: "Export…"
                highlighted: true
                enabled: exportModel.canExport
                onClicked: sheet.startExport()
            }
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "exportFileDialog"
        title: "Export Books"
        fileMode: FileDialog.SaveFile
        nameFilters: [exportModel.nameFilter]
        defaultSuffix: exportModel.fileExtension
        onAccepted: sheet.exportTo(selectedFile)
    }

    ErrorAlert {
        id: errorAlert
        objectName: "exportErrorAlert"
    }
}
