import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Mutually exclusive segments, each a label with an optional symbol: `options` is a list of
// { text, symbol }.
Rectangle {
    id: root
    property var options: []
    property int currentIndex: 0
    signal activated(int index)

    implicitHeight: 28
    implicitWidth: segments.implicitWidth + 4
    radius: 7
    color: theme.withOpacity(theme.text, 0.07)
    border.width: 1
    border.color: theme.separator

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            model: root.options
            delegate: AbstractButton {
                required property var modelData
                required property int index
                readonly property bool current: root.currentIndex === index
                objectName: root.objectName.length > 0 ? root.objectName + "Segment" + index : ""
                text: modelData.text
                checkable: false
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: label.implicitWidth + 24
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                onClicked: {
                    if (root.currentIndex !== index) {
                        root.currentIndex = index
                        root.activated(index)
                    }
                }
                background: Rectangle {
                    radius: 5
                    color: parent.current ? theme.controlBackground : parent.hovered ? theme.hover : "transparent"
                    border.width: parent.current ? 1 : 0
                    border.color: theme.separator
                }
                contentItem: Item {
                    RowLayout {
                        id: label
                        anchors.centerIn: parent
                        spacing: 5
                        Symbol {
                            visible: (modelData.symbol || "").length > 0
                            name: modelData.symbol || ""
                            size: 13
                            color: theme.text
                        }
                        Text {
                            text: modelData.text
                            font.pixelSize: theme.body
                            font.weight: parent.parent.parent.current ? Font.DemiBold : Font.Normal
                            color: theme.text
                        }
                    }
                }
            }
        }
    }
}
