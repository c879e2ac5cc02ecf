import QtQuick
import QtQuick.Controls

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
               ? (root.pressed ? Qt.darker(theme.accent, 1.15) : root.hovered ? Qt.lighter(theme.accent, 1.08) : theme.accent)
               : (root.pressed ? theme.withOpacity(theme.text, 0.14) : root.hovered ? theme.withOpacity(theme.text, 0.09) : theme.controlBackground)
        border.width: root.prominent ? 0 : 1
        border.color: theme.separator
    }
    contentItem: Text {
        id: label
        text: root.text
        font.pixelSize: theme.body
        font.weight: root.prominent ? Font.DemiBold : Font.Normal
        color: root.prominent ? "white" : theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    FocusRing {}
}
