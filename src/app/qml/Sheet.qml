import QtQuick
import QtQuick.Controls
import Pagelark

// A modal sheet centred over its window. Escape dismisses it; `closed` fires however it ends.
Popup {
    id: root
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle {
        color: Theme.withOpacity("#000000", Theme.dark ? 0.45 : 0.22)
    }
    background: Rectangle {
        color: Theme.window
        radius: 10
        border.width: 1
        border.color: Theme.separator
    }
}
