import QtQuick
import Pagelark

// The outline around the control that has the keyboard, drawn when it was reached by the
// keyboard (Tab, a shortcut) rather than the mouse.
Rectangle {
    // By default the parent control's own sense of keyboard focus.
    property bool shown: parent && parent.visualFocus === true
    property real spread: 2

    anchors.fill: parent
    anchors.margins: -spread
    radius: parent && parent.background && parent.background.radius !== undefined
            ? parent.background.radius + spread : 6
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: shown
    z: 10
}
