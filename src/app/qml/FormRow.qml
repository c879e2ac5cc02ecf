import QtQuick
import QtQuick.Layouts
import Pagelark

// One row of a FormSection; every row after the first draws a divider above itself.
Item {
    id: root
    property bool divider: true
    default property alias content: row.data
    property alias spacing: row.spacing

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 18
    implicitWidth: row.implicitWidth + 24

    Rectangle {
        visible: root.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.top: parent.top
        height: 1
        color: Theme.separator
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 8
    }
}
