import QtQuick
import QtQuick.Controls

// A link-style text button.
AbstractButton {
    id: root
    property real fontSize: theme.caption
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.name: text
    contentItem: Text {
        id: label
        text: root.text
        font.pixelSize: root.fontSize
        font.underline: root.hovered
        color: theme.accentText
    }
    background: null
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { radius: 3 }
}
