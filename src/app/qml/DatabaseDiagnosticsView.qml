import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "Database Diagnostics": what is really in the two Apple Books databases. Reads the library
// store only; runs the diagnostics when opened without results.
Sheet {
    id: sheet
    objectName: "databaseDiagnosticsView"
    property var database: null
    readonly property var info: database ? database.diagnostics : ({})
    readonly property var orphans: info.orphanedAssetIds || []
    readonly property string state: !database ? "none"
        : database.isLoading ? "loading"
        : database.errorMessage.length > 0 ? "error"
        : !database.hasDiagnosticInfo ? "none" : "results"

    width: 560
    height: 640

    onOpened: {
        if (database && !database.hasDiagnosticInfo && !database.isLoading)
            database.runDiagnostics()
    }

    component Headline: Text {
        font.pixelSize: theme.headline
        font.weight: Font.DemiBold
        color: theme.text
    }
    component Mono: TextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        font.family: "monospace"
        font.pixelSize: theme.caption
        color: theme.text
        selectionColor: theme.selection
        selectedTextColor: theme.text
    }

    contentItem: ColumnLayout {
        spacing: 0
        SheetHeader {
            Layout.fillWidth: true
            Layout.margins: 20
            title: "Database Diagnostics"
            onDone: sheet.close()
        }

        // Loading.
        ColumnLayout {
            objectName: "diagnosticsLoading"
            visible: sheet.state === "loading"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            Item { Layout.fillHeight: true }
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Running diagnostics..."
                font.pixelSize: theme.body
                color: theme.secondaryText
            }
            Item { Layout.fillHeight: true }
        }

        // Error.
        ColumnLayout {
            objectName: "diagnosticsError"
            visible: sheet.state === "error"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            Item { Layout.fillHeight: true }
            Symbol {
                Layout.alignment: Qt.AlignHCenter
                name: "exclamationmark.triangle"
                size: 32
                color: theme.orange
            }
            Text {
                objectName: "diagnosticsErrorMessage"
                Layout.fillWidth: true
                Layout.leftMargin: 30
                Layout.rightMargin: 30
                text: sheet.database ? sheet.database.errorMessage : ""
                font.pixelSize: theme.body
                color: theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { Layout.fillHeight: true }
        }

        // No results yet.
        ColumnLayout {
            objectName: "diagnosticsEmpty"
            visible: sheet.state === "none"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Item { Layout.fillHeight: true }
            Symbol {
                Layout.alignment: Qt.AlignHCenter
                name: "chevron.left.forwardslash.chevron.right"
                size: 48
                color: theme.secondaryText
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Run diagnostics to check database contents"
                font.pixelSize: theme.body
                color: theme.secondaryText
            }
            Button {
                objectName: "runDiagnosticsButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Run Diagnostics"
                highlighted: true
                enabled: sheet.database !== null
                onClicked: sheet.database.runDiagnostics()
            }
            Item { Layout.fillHeight: true }
        }

        // Results.
        ScrollView {
            id: scroll
            objectName: "diagnosticsResults"
            visible: sheet.state === "results"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                x: 20
                width: scroll.availableWidth - 40
                spacing: 12

                Headline { text: "Summary" }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    rowSpacing: 16
                    columnSpacing: 16
                    Repeater {
                        model: [
                            { title: "Books in Database", value: sheet.info.totalBooksInDB, color: theme.blue, symbol: "books.vertical" },
                            { title: "Total Annotations", value: sheet.info.totalAnnotationsInDB, color: theme.green, symbol: "highlighter" },
                            { title: "Books with Annotations", value: sheet.info.booksWithAnnotations, color: theme.purple, symbol: "checkmark.circle" },
                            { title: "Orphaned Annotations", value: sheet.info.annotationsWithoutBooks,
                              color: (sheet.info.annotationsWithoutBooks || 0) >= 1 ? theme.orange : theme.gray, symbol: "exclamationmark.triangle" }
                        ]
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "diagnosticCard_" + modelData.title
                            property string value: String(modelData.value || 0)
                            property color tint: modelData.color
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 96
                            radius: 8
                            color: theme.controlBackground
                            border.width: 1
                            border.color: theme.separator
                            ColumnLayout {
                                anchors.centerIn: parent
                                spacing: 4
                                Symbol {
                                    Layout.alignment: Qt.AlignHCenter
                                    name: modelData.symbol
                                    size: 20
                                    color: modelData.color
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: String(modelData.value || 0)
                                    font.pixelSize: 20
                                    font.weight: Font.Bold
                                    color: modelData.color
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: modelData.title
                                    font.pixelSize: theme.caption
                                    color: theme.secondaryText
                                }
                            }
                        }
                    }
                }

                Headline {
                    Layout.topMargin: 6
                    text: "Excluded Data"
                }
                Repeater {
                    model: [
                        { name: "deleted", symbol: "trash", color: theme.red, label: "Deleted annotations:", value: sheet.info.deletedAnnotations },
                        { name: "empty", symbol: "doc.text", color: theme.orange, label: "Empty annotations:", value: sheet.info.emptyAnnotations }
                    ]
                    delegate: RowLayout {
                        required property var modelData
                        objectName: "excluded_" + modelData.name
                        property string value: String(modelData.value || 0)
                        spacing: 8
                        Symbol { name: modelData.symbol; size: 14; color: modelData.color }
                        Text { text: modelData.label; font.pixelSize: theme.body; color: theme.text }
                        Text {
                            text: String(modelData.value || 0)
                            font.pixelSize: theme.body
                            font.weight: Font.DemiBold
                            color: theme.text
                        }
                    }
                }

                ColumnLayout {
                    objectName: "orphanSection"
                    visible: sheet.orphans.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 6
                    Text {
                        Layout.fillWidth: true
                        text: "These annotations exist but have no matching book in the Books database. This could happen if:"
                        font.pixelSize: theme.body
                        color: theme.text
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: ["The book was deleted from Apple Books", "Database synchronization is pending", "The book hasn't been fully synced"]
                        delegate: RowLayout {
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 6
                            Text { Layout.alignment: Qt.AlignTop; text: "•"; font.pixelSize: theme.body; color: theme.secondaryText }
                            Text {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                text: modelData
                                font.pixelSize: theme.body
                                color: theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Headline {
                        Layout.topMargin: 6
                        text: "Orphaned Asset IDs"
                    }
                    Text {
                        objectName: "orphanTotal"
                        text: sheet.orphans.length + " total"
                        font.pixelSize: theme.caption
                        color: theme.secondaryText
                    }
                    Repeater {
                        objectName: "orphanRows"
                        model: sheet.orphans.slice(0, 20)
                        delegate: RowLayout {
                            required property string modelData
                            required property int index
                            objectName: "orphanRow" + (index + 1)
                            property string assetId: modelData
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.preferredWidth: 30
                                text: (index + 1) + "."
                                font.pixelSize: theme.caption
                                color: theme.secondaryText
                            }
                            Mono {
                                Layout.fillWidth: true
                                text: modelData
                            }
                        }
                    }
                    Text {
                        objectName: "orphanMore"
                        visible: sheet.orphans.length > 20
                        text: "... and " + (sheet.orphans.length - 20) + " more"
                        font.pixelSize: theme.caption
                        color: theme.secondaryText
                    }
                }

                Headline {
                    Layout.topMargin: 6
                    text: "Database Locations"
                }
                Repeater {
                    model: [
                        { name: "booksPath", label: "Books Database:", path: sheet.info.booksDBPath },
                        { name: "annotationsPath", label: "Annotations Database:", path: sheet.info.annotationsDBPath }
                    ]
                    delegate: ColumnLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Text { text: modelData.label; font.pixelSize: theme.body; color: theme.text }
                        Mono {
                            objectName: modelData.name
                            Layout.fillWidth: true
                            text: modelData.path ? modelData.path : "Not found"
                            color: modelData.path ? theme.text : theme.secondaryText
                        }
                    }
                }
                Item { implicitHeight: 12 }
            }
        }
    }
}
