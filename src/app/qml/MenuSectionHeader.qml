import QtQuick
import QtQuick.Controls
import Pagelark

// The heading of a group of menu entries.
MenuItem {
    enabled: false
    height: visible ? implicitHeight : 0
    implicitHeight: 24
    leftPadding: 10
    indicator: null
    background: null
    contentItem: Text {
        text: parent.text
        font.pixelSize: Theme.caption
        font.weight: Font.DemiBold
        color: Theme.secondaryText
        leftPadding: 2
    }
}
