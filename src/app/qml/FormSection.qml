import QtQuick
import QtQuick.Layouts
import Pagelark

// A titled group of rows on a rounded panel, as the settings window's forms show them.
ColumnLayout {
    id: root
    property string title
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: 6

    Text {
        visible: root.title.length > 0
        Layout.leftMargin: 4
        text: root.title
        font.pixelSize: Theme.body
        font.weight: Font.DemiBold
        color: Theme.text
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight
        radius: 8
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator

        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 0
        }
    }
}
