import QtQuick
import QtQuick.Controls
import Pagelark

// A borderless button showing one symbol, with hover help; `help` is also what a screen reader
// says unless `accessibleName` says it shorter.
AbstractButton {
    id: root
    property string symbol
    property color symbolColor: Theme.text
    property real symbolSize: 13
    property string help
    property string accessibleName: help

    implicitWidth: symbolSize + 8
    implicitHeight: symbolSize + 8
    hoverEnabled: true
    // Tab reaches it; a click does not take the keyboard from where it was.
    focusPolicy: Qt.TabFocus

    // The role comes from the control: a push button, or a check box when `checkable`.
    Accessible.name: accessibleName
    Accessible.description: help

    ToolTip.visible: hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    background: Rectangle {
        radius: 5
        color: root.pressed ? Theme.withOpacity(Theme.text, 0.12) : root.hovered ? Theme.hover : "transparent"
    }
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: root.symbol
            size: root.symbolSize
            color: root.symbolColor
        }
    }
    FocusRing {}
}
