import QtQuick
import QtQuick.Controls
import Pagelark

// A link-style text button.
AbstractButton {
    id: root
    property real fontSize: Theme.caption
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
        color: Theme.accentText
    }
    background: null
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { radius: 3 }
}
