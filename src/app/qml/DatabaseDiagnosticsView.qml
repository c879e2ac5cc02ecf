import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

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
        : database.diagnosticsError.length > 0 ? "error"
        : !database.hasDiagnosticInfo ? "none" : "results"

    width: 560
    height: 640

    onOpened: {
        if (database && !database.hasDiagnosticInfo && !database.isLoading)
            database.runDiagnostics()
    }

    component Headline: Text {
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        color: Theme.text
    }
    component Mono: TextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        font.family: "monospace"
        font.pixelSize: Theme.caption
        color: Theme.text
        selectionColor: Theme.selection
        selectedTextColor: Theme.text
    }

    component SummaryCard: Rectangle {
        id: card
        property string title
        property int count
        property color tint
        property string symbol
        // What the tests read.
        readonly property string value: String(count)
        objectName: "diagnosticCard_" + title
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 96
        radius: 8
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
        Accessible.role: Accessible.StaticText
        Accessible.name: title + ": " + count
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 4
            Symbol {
                Layout.alignment: Qt.AlignHCenter
                name: card.symbol
                size: 20
                color: Theme.readable(card.tint, Theme.controlBackground, 3)
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: card.value
                font.pixelSize: 20
                font.weight: Font.Bold
                color: Theme.readable(card.tint, Theme.controlBackground, 3)
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: card.title
                font.pixelSize: Theme.caption
                color: Theme.secondaryText
            }
        }
    }
    component ExcludedRow: RowLayout {
        id: excluded
        property string symbol
        property color tint
        property string label
        property string value
        spacing: 8
        Symbol { name: excluded.symbol; size: 14; color: Theme.readable(excluded.tint, Theme.window, 3) }
        Text { text: excluded.label; font.pixelSize: Theme.body; color: Theme.text }
        Text {
            text: excluded.value
            font.pixelSize: Theme.body
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }
    component DatabasePath: ColumnLayout {
        id: location
        property string label
        property string name
        property string path
        Layout.fillWidth: true
        spacing: 2
        Text { text: location.label; font.pixelSize: Theme.body; color: Theme.text }
        Mono {
            objectName: location.name
            Layout.fillWidth: true
            text: location.path.length > 0 ? location.path : qsTr("Not found")
            color: location.path.length > 0 ? Theme.text : Theme.secondaryText
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        SheetHeader {
            Layout.fillWidth: true
            Layout.margins: 20
            title: qsTr("Database Diagnostics")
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
                text: qsTr("Running diagnostics...")
                font.pixelSize: Theme.body
                color: Theme.secondaryText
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
                color: Theme.readable(Theme.orange, Theme.window, 3)
            }
            Text {
                objectName: "diagnosticsErrorMessage"
                Layout.fillWidth: true
                Layout.leftMargin: 30
                Layout.rightMargin: 30
                text: sheet.database ? sheet.database.diagnosticsError : ""
                font.pixelSize: Theme.body
                color: Theme.secondaryText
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
                color: Theme.secondaryText
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Run diagnostics to check database contents")
                font.pixelSize: Theme.body
                color: Theme.secondaryText
            }
            Button {
                objectName: "runDiagnosticsButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Run Diagnostics")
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

                Headline { text: qsTr("Summary") }
                // Four fixed cards, not a Repeater: a GridLayout whose repeated children are
                // rebuilt (as an inline model is on every theme change) crashes Qt's layout.
                GridLayout {
                    objectName: "diagnosticSummary"
                    Layout.fillWidth: true
                    columns: 2
                    rowSpacing: 16
                    columnSpacing: 16
                    SummaryCard {
                        title: qsTr("Books in Database")
                        count: sheet.info.totalBooksInDB || 0
                        tint: Theme.blue
                        symbol: "books.vertical"
                    }
                    SummaryCard {
                        title: qsTr("Total Annotations")
                        count: sheet.info.totalAnnotationsInDB || 0
                        tint: Theme.green
                        symbol: "highlighter"
                    }
                    SummaryCard {
                        title: qsTr("Books with Annotations")
                        count: sheet.info.booksWithAnnotations || 0
                        tint: Theme.purple
                        symbol: "checkmark.circle"
                    }
                    SummaryCard {
                        title: qsTr("Orphaned Annotations")
                        count: sheet.info.annotationsWithoutBooks || 0
                        tint: count >= 1 ? Theme.orange : Theme.gray
                        symbol: "exclamationmark.triangle"
                    }
                }

                Headline {
                    Layout.topMargin: 6
                    text: qsTr("Excluded Data")
                }
                ExcludedRow {
                    objectName: "excluded_deleted"
                    symbol: "trash"
                    tint: Theme.red
                    label: qsTr("Deleted annotations:")
                    value: String(sheet.info.deletedAnnotations || 0)
                }
                ExcludedRow {
                    objectName: "excluded_empty"
                    symbol: "doc.text"
                    tint: Theme.orange
                    label: qsTr("Empty annotations:")
                    value: String(sheet.info.emptyAnnotations || 0)
                }

                ColumnLayout {
                    objectName: "orphanSection"
                    visible: sheet.orphans.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 6
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("These annotations exist but have no matching book in the Books database. This could happen if:")
                        font.pixelSize: Theme.body
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: [qsTr("The book was deleted from Apple Books"), qsTr("Database synchronization is pending"), qsTr("The book hasn't been fully synced")]
                        delegate: RowLayout {
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 6
                            Text { Layout.alignment: Qt.AlignTop; text: "•"; font.pixelSize: Theme.body; color: Theme.secondaryText }
                            Text {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                text: modelData
                                font.pixelSize: Theme.body
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Headline {
                        Layout.topMargin: 6
                        text: qsTr("Orphaned Asset IDs")
                    }
                    Text {
                        objectName: "orphanTotal"
                        text: qsTr("%1 total").arg(sheet.orphans.length)
                        font.pixelSize: Theme.caption
                        color: Theme.secondaryText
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
                                font.pixelSize: Theme.caption
                                color: Theme.secondaryText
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
                        text: qsTr("... and %1 more").arg(sheet.orphans.length - 20)
                        font.pixelSize: Theme.caption
                        color: Theme.secondaryText
                    }
                }

                Headline {
                    Layout.topMargin: 6
                    text: qsTr("Database Locations")
                }
                DatabasePath {
                    label: qsTr("Books Database:")
                    name: "booksPath"
                    path: sheet.info.booksDBPath || ""
                }
                DatabasePath {
                    label: qsTr("Annotations Database:")
                    name: "annotationsPath"
                    path: sheet.info.annotationsDBPath || ""
                }
                Item { implicitHeight: 12 }
            }
        }
    }
}
