import QtQuick
import QtQuick.Controls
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

    width: 540
    height: 580

    function startExport() {
        if (!exportModel.canExport || saveDialog.busy)
            return
        saveDialog.ask(exportModel.suggestedFileName)
    }

    // `path` is the local file the save dialog chose.
    function exportTo(path) {
        const error = exportModel.exportTo(path)
        if (error.length === 0)
            sheet.close()
        else
            errorAlert.show(qsTr("Couldn’t Export Books"), error)
    }

    Component.onCompleted: {
        if (library)
            exportModel.takeBooksShownBy(library)
    }

    ExportBooksSheetModel {
        id: exportModel
        objectName: "exportModel"
        includeChapters: Settings ? Settings.includeChapterTitlesInExports : false
        isoDates: Settings ? Settings.isoDatesInCsv : false
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && !saveDialog.busy && !errorAlert.visible
        onActivated: sheet.startExport()
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.topMargin: 20
            Layout.leftMargin: 20
            text: qsTr("Export Books")
            font.pixelSize: 26
            font.weight: Font.Bold
            color: Theme.text
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            Text {
                text: qsTr("Format")
                font.pixelSize: Theme.body
                color: Theme.text
            }
            SegmentedPicker {
                objectName: "formatPicker"
                accessibleName: qsTr("Format")
                Layout.fillWidth: true
                optionModel: exportModel.formatOptions
                currentIndex: optionModel.indexOf(exportModel.format)
                onActivated: index => exportModel.format = optionModel.valueAt(index)
            }
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 8
            Button {
                objectName: "selectAllButton"
                text: qsTr("Select All")
                enabled: exportModel.canSelectAll
                onClicked: exportModel.selectAll()
            }
            Button {
                objectName: "deselectAllButton"
                text: qsTr("Deselect All")
                enabled: exportModel.canDeselectAll
                onClicked: exportModel.deselectAll()
            }
            Item { Layout.fillWidth: true }
        }

        Text {
            objectName: "exportSummary"
            Layout.leftMargin: 20
            text: exportModel.summary
            font.pixelSize: Theme.caption
            color: Theme.secondaryText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            radius: 8
            color: Theme.controlBackground
            border.width: 1
            border.color: Theme.separator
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
                        color: Theme.separator
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 14
                        spacing: 8
                        CheckBox {
                            objectName: "bookCheckBox" + row.index
                            Accessible.name: row.title
                            checked: row.included
                            onToggled: exportModel.setIncluded(row.index, checked)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: row.title
                                font.pixelSize: Theme.body
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.author
                                font.pixelSize: Theme.caption
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            text: row.annotationCount
                            font.pixelSize: Theme.caption
                            color: Theme.secondaryText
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
                text: qsTr("Cancel")
                onClicked: sheet.close()
            }
            Button {
                objectName: "exportButton"
                text: qsTr("Export…")
                highlighted: true
                enabled: exportModel.canExport
                onClicked: sheet.startExport()
            }
        }
    }

    SaveFileDialog {
        id: saveDialog
        dialogName: "exportFileDialog"
        title: qsTr("Export Books")
        nameFilters: [exportModel.nameFilter]
        defaultSuffix: exportModel.fileExtension
        onChosen: (path) => sheet.exportTo(path)
    }

    ErrorAlert {
        id: errorAlert
        objectName: "exportErrorAlert"
    }
}
