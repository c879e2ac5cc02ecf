import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A caption with a leading symbol in the secondary colour.
RowLayout {
    id: root
    property string symbol
    property string text
    property string help
    property color tint: Theme.secondaryText
    property real maximumTextWidth: 10000
    spacing: 5

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    Symbol {
        visible: root.symbol.length > 0
        name: root.symbol
        size: 12
        color: root.tint
    }
    Text {
        text: root.text
        font.pixelSize: Theme.caption
        color: root.tint
        elide: Text.ElideRight
        Layout.maximumWidth: root.maximumTextWidth
    }
}
