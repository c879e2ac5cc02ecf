import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// "Library Statistics": totals, the five most annotated books and the split by kind, always
// over the whole library as loaded.
Sheet {
    id: sheet
    objectName: "statsView"
    property var database: null

    width: 500
    height: 600

    function named(color) {
        return [Theme.red, Theme.orange, Theme.yellow, Theme.green, Theme.blue, Theme.purple, Theme.pink, Theme.gray][color] || Theme.gray
    }

    StatisticsSheetModel {
        id: stats
        objectName: "statisticsModel"
        database: sheet.database
    }

    component Headline: Text {
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        color: Theme.text
    }

    contentItem: ColumnLayout {
        spacing: 0
        SheetHeader {
            Layout.fillWidth: true
            Layout.margins: 20
            title: qsTr("Library Statistics")
            onDone: sheet.close()
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                x: 20
                width: scroll.availableWidth - 40
                spacing: 12

                Headline { text: qsTr("Overview") }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        model: stats.cards
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "statCard_" + modelData.title
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 72
                            radius: 8
                            color: Theme.controlBackground
                            border.width: 1
                            border.color: Theme.separator
                            property string value: modelData.value
                            ColumnLayout {
                                anchors.centerIn: parent
                                spacing: 2
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: modelData.value
                                    font.pixelSize: 22
                                    font.weight: Font.Bold
                                    color: Theme.readable(sheet.named(modelData.color), Theme.controlBackground)
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: modelData.title
                                    font.pixelSize: Theme.caption
                                    color: Theme.secondaryText
                                }
                            }
                        }
                    }
                }

                Headline {
                    Layout.topMargin: 8
                    text: qsTr("Most Annotated Books")
                }
                ColumnLayout {
                    objectName: "mostAnnotatedList"
                    Layout.fillWidth: true
                    spacing: 0
                    Repeater {
                        model: stats.mostAnnotated
                        delegate: ColumnLayout {
                            required property var modelData
                            required property int index
                            objectName: "rankedBook" + modelData.rank
                            Layout.fillWidth: true
                            spacing: 0
                            Rectangle {
                                objectName: "rankDivider"
                                visible: index > 0
                                Layout.fillWidth: true
                                implicitHeight: 1
                                color: Theme.separator
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                Layout.bottomMargin: 8
                                spacing: 10
                                Rectangle {
                                    implicitWidth: 20
                                    implicitHeight: 20
                                    radius: 10
                                    color: Theme.accent
                                    Text {
                                        anchors.centerIn: parent
                                        text: modelData.rank
                                        font.family: Theme.digitsFamily
                                        font.pixelSize: Theme.caption
                                        font.weight: Font.Bold
                                        color: "white"
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 1
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.title
                                        font.pixelSize: Theme.subheadline
                                        color: Theme.text
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.author
                                        font.pixelSize: Theme.caption
                                        color: Theme.secondaryText
                                        elide: Text.ElideRight
                                    }
                                }
                                ColumnLayout {
                                    spacing: 0
                                    Text {
                                        Layout.alignment: Qt.AlignRight
                                        text: modelData.annotationCount
                                        font.pixelSize: Theme.subheadline
                                        font.weight: Font.DemiBold
                                        color: Theme.text
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignRight
                                        text: qsTr("annotations")
                                        font.pixelSize: Theme.caption2
                                        color: Theme.secondaryText
                                    }
                                }
                            }
                        }
                    }
                }

                Headline {
                    Layout.topMargin: 8
                    text: qsTr("Annotation Types")
                }
                ColumnLayout {
                    objectName: "annotationTypeList"
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: stats.typeRows
                        delegate: RowLayout {
                            required property var modelData
                            objectName: "typeRow_" + modelData.type
                            property string share: modelData.share
                            Layout.fillWidth: true
                            spacing: 8
                            Rectangle {
                                implicitWidth: 12
                                implicitHeight: 12
                                radius: 3
                                color: sheet.named(modelData.color)
                            }
                            Text {
                                text: qsTranslate("Labels", modelData.type)
                                font.pixelSize: Theme.subheadline
                                color: Theme.text
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: modelData.count
                                font.pixelSize: Theme.subheadline
                                font.weight: Font.DemiBold
                                color: Theme.text
                            }
                            Text {
                                text: modelData.share
                                font.pixelSize: Theme.caption
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
                Item { implicitHeight: 12 }
            }
        }
    }
}
