import QtQuick
import QtQuick.Layouts
import Pagelark

// One block of a help topic, drawn after its kind.
Loader {
    id: root
    property var block: ({})

    sourceComponent: {
        switch (block.kind) {
        case "heading": return heading
        case "paragraph": return paragraph
        case "bullets": return bullets
        case "steps": return steps
        case "controls": return controls
        case "shortcuts": return shortcuts
        case "callout": return callout
        }
        return null
    }

    Component {
        id: heading
        HelpText {
            objectName: "helpHeading"
            topPadding: 10
            text: root.block.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }

    Component {
        id: paragraph
        HelpText {
            objectName: "helpParagraph"
            text: root.block.text
            font.pixelSize: 13
            extraLineSpacing: 3
        }
    }

    Component {
        id: bullets
        ColumnLayout {
            objectName: "helpBullets"
            spacing: 4
            Repeater {
                model: root.block.items
                RowLayout {
                    objectName: "helpBullet"
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        Layout.alignment: Qt.AlignTop
                        text: "•"
                        font.pixelSize: 13
                        color: Theme.secondaryText
                    }
                    HelpText {
                        Layout.fillWidth: true
                        text: modelData
                        font.pixelSize: 13
                        extraLineSpacing: 3
                    }
                }
            }
        }
    }

    Component {
        id: steps
        ColumnLayout {
            objectName: "helpSteps"
            spacing: 8
            Repeater {
                model: root.block.items
                RowLayout {
                    objectName: "helpStep"
                    Layout.fillWidth: true
                    spacing: 10
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 9
                        color: Theme.accent
                        Text {
                            objectName: "helpStepNumber"
                            anchors.centerIn: parent
                            text: index + 1
                            font.pixelSize: Theme.caption
                            font.weight: Font.DemiBold
                            font.family: Theme.digitsFamily
                            color: "white"
                        }
                    }
                    HelpText {
                        Layout.fillWidth: true
                        text: modelData
                        font.pixelSize: 13
                        extraLineSpacing: 2
                    }
                }
            }
        }
    }

    Component {
        id: controls
        ColumnLayout {
            objectName: "helpControls"
            spacing: 10
            Repeater {
                model: root.block.controls
                RowLayout {
                    objectName: "helpControlRow"
                    Layout.fillWidth: true
                    spacing: 8
                    Item {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 24
                        implicitHeight: 18
                        Symbol {
                            anchors.centerIn: parent
                            name: modelData.symbol
                            size: 13
                            color: Theme.accentText
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        HelpText {
                            Layout.fillWidth: true
                            text: modelData.name
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        HelpText {
                            Layout.fillWidth: true
                            text: modelData.detail
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            extraLineSpacing: 2
                        }
                    }
                }
            }
        }
    }

    Component {
        id: shortcuts
        ColumnLayout {
            objectName: "helpShortcuts"
            spacing: 6
            Repeater {
                model: root.block.shortcuts
                RowLayout {
                    objectName: "helpShortcutRow"
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: Math.max(52, keys.implicitWidth + 16)
                        implicitHeight: keys.implicitHeight + 6
                        radius: 5
                        color: Theme.withOpacity(Theme.text, 0.07)
                        border.width: 1
                        border.color: Theme.withOpacity(Theme.text, 0.08)
                        HelpText {
                            id: keys
                            anchors.centerIn: parent
                            wrapMode: TextEdit.NoWrap
                            text: modelData.keys
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                    HelpText {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: modelData.action
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    Component {
        id: callout
        Rectangle {
            id: box
            objectName: "helpCallout"
            readonly property color tint: Theme[root.block.color] !== undefined ? Theme[root.block.color] : Theme.accent
            // The label in a shade of the kind's colour that reads on the tinted box.
            readonly property color ink: Theme.readable(tint, Theme.blend(color, Theme.window))
            implicitHeight: calloutColumn.implicitHeight + 22
            radius: 8
            color: Theme.withOpacity(tint, Theme.dark ? 0.16 : 0.10)
            border.width: 1
            border.color: Theme.withOpacity(tint, 0.28)

            ColumnLayout {
                id: calloutColumn
                anchors.fill: parent
                anchors.margins: 11
                spacing: 5
                RowLayout {
                    spacing: 5
                    Symbol {
                        name: root.block.symbol
                        size: 12
                        color: box.ink
                    }
                    Text {
                        objectName: "helpCalloutLabel"
                        text: root.block.label
                        font.pixelSize: Theme.caption
                        font.weight: Font.DemiBold
                        color: box.ink
                    }
                }
                HelpText {
                    objectName: "helpCalloutText"
                    Layout.fillWidth: true
                    text: root.block.text
                    // 12.5: between whole pixel sizes, so given in points for this screen.
                    font.pointSize: Theme.pointsForPixels(12.5)
                    extraLineSpacing: 3
                }
            }
        }
    }
}
