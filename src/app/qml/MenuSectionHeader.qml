import QtQuick
import QtQuick.Controls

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
        font.pixelSize: theme.caption
        font.weight: Font.DemiBold
        color: theme.secondaryText
        leftPadding: 2
    }
}
