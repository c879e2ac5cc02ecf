import QtQuick
import QtQuick.Controls
import Pagelark

// A push button in the app's style; `prominent` fills it with the accent colour.
AbstractButton {
    id: root
    property bool prominent: false

    implicitHeight: 28
    implicitWidth: Math.max(80, label.implicitWidth + 28)
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: root.prominent
               ? (root.pressed ? Qt.darker(Theme.accent, 1.15) : root.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
               : (root.pressed ? Theme.withOpacity(Theme.text, 0.14) : root.hovered ? Theme.withOpacity(Theme.text, 0.09) : Theme.controlBackground)
        border.width: root.prominent ? 0 : 1
        border.color: Theme.separator
    }
    contentItem: Text {
        id: label
        text: root.text
        font.pixelSize: Theme.body
        font.weight: root.prominent ? Font.DemiBold : Font.Normal
        color: root.prominent ? "white" : Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    FocusRing {}
}
