import QtQuick
import QtQuick.Controls

// A link-style text button.
AbstractButton {
    id: root
    property real fontSize: theme.caption
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    contentItem: Text {
        id: label
        text: root.text
        font.pixelSize: root.fontSize
        font.underline: root.hovered
        color: theme.accent
    }
    background: null
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
