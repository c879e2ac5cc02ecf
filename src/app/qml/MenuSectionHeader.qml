import QtQuick
import QtQuick.Controls
import Pagelark

// The heading of a group of menu entries.
MenuItem {
    enabled: false
    height: visible ? implicitHeight : 0
    implicitHeight: 24
    leftPadding: 10
    // Empty items, not null: a null leaves the style's check box and arrow images built, and they
    // reload their pictures each time the menu opens and closes.
    indicator: Item {}
    arrow: Item {}
    background: null
    contentItem: Text {
        text: parent.text
        font.pixelSize: Theme.caption
        font.weight: Font.DemiBold
        color: Theme.secondaryText
        leftPadding: 2
    }
}
