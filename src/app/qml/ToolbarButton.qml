import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A flat toolbar button: a symbol with an optional title, highlighted on hover.
AbstractButton {
    id: root
    property string symbol
    property string help
    property bool showTitle: true

    implicitHeight: 28
    implicitWidth: row.implicitWidth + 16
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: text.length > 0 ? text : help
    Accessible.description: help

    ToolTip.visible: hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    background: Rectangle {
        radius: 6
        color: root.pressed ? Theme.withOpacity(Theme.text, 0.12) : root.hovered ? Theme.hover : "transparent"
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                name: root.symbol
                size: 15
                color: root.enabled ? Theme.text : Theme.tertiaryText
            }
            Text {
                visible: root.showTitle && root.text.length > 0
                text: root.text
                font.pixelSize: Theme.body
                color: root.enabled ? Theme.text : Theme.tertiaryText
            }
        }
    }
    FocusRing {}
}
