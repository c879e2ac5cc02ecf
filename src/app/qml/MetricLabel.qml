import QtQuick
import QtQuick.Layouts
import Pagelark

// A count with its label, optionally led by a coloured dot.
RowLayout {
    id: root
    property int count
    property string label
    property var color: undefined
    property real fontSize: Theme.caption

    spacing: 5

    Rectangle {
        visible: root.color !== undefined && root.color !== null
        width: 7
        height: 7
        radius: 3.5
        color: visible ? root.color : "transparent"
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        text: root.count.toLocaleString(Qt.locale(), "f", 0)
        font.pixelSize: root.fontSize
        font.weight: Font.DemiBold
        color: Theme.text
    }
    Text {
        text: root.label
        font.pixelSize: root.fontSize
        color: Theme.secondaryText
    }
}
