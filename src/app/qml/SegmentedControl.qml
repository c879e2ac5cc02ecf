import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A segmented picker: one pressed-in segment among `options`.
Rectangle {
    id: root
    property var options: []
    property int currentIndex: 0
    property string help
    signal activated(int index)

    implicitHeight: 26
    implicitWidth: row.implicitWidth + 4
    radius: 7
    color: theme.withOpacity(theme.text, theme.dark ? 0.10 : 0.07)

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: root.options
            delegate: AbstractButton {
                id: segment
                required property string modelData
                required property int index
                objectName: root.objectName.length > 0 ? root.objectName + "Segment" + index : ""
                readonly property bool current: index === root.currentIndex
                implicitHeight: 22
                implicitWidth: label.implicitWidth + 24
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                text: modelData
                onClicked: if (!current) root.activated(index)
                background: Rectangle {
                    radius: 5
                    color: segment.current ? (theme.dark ? "#5a5a5e" : "#ffffff")
                         : segment.hovered ? theme.hover : "transparent"
                    border.width: segment.current && !theme.dark ? 1 : 0
                    border.color: theme.separator
                }
                contentItem: Text {
                    id: label
                    text: segment.text
                    font.pixelSize: theme.caption + 1
                    font.weight: segment.current ? Font.DemiBold : Font.Normal
                    color: theme.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
