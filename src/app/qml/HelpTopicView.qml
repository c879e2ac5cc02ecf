import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A help topic: its icon, title and summary, then its blocks, in a column of readable width.
ScrollView {
    id: root
    property var topic: ({})

    contentWidth: availableWidth
    clip: true
    onTopicChanged: flick.contentY = 0

    Flickable {
        id: flick
        objectName: "helpTopicScroll"
        contentWidth: width
        contentHeight: column.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            objectName: "helpTopicColumn"
            x: Math.max(28, (flick.width - width) / 2)
            y: 28
            width: Math.min(660, flick.width - 56)
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 10
                    color: Theme.withOpacity(Theme.accent, Theme.dark ? 0.22 : 0.12)
                    Symbol {
                        anchors.centerIn: parent
                        name: root.topic.icon || ""
                        size: 24
                        color: Theme.accentText
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    HelpText {
                        objectName: "helpTopicTitle"
                        Layout.fillWidth: true
                        text: root.topic.title || ""
                        font.pixelSize: 22
                        font.weight: Font.Bold
                    }
                    HelpText {
                        objectName: "helpTopicSummary"
                        Layout.fillWidth: true
                        text: root.topic.summary || ""
                        font.pixelSize: 13
                        color: Theme.secondaryText
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Theme.separator
            }

            Repeater {
                model: root.topic.blocks || []
                HelpBlockView {
                    Layout.fillWidth: true
                    block: modelData
                }
            }
        }
    }
}
