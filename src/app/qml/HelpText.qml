import QtQuick
import Pagelark

// Help prose: wrapped, selectable with the mouse, with optional extra space between lines.
TextEdit {
    id: root
    property real extraLineSpacing: 0

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: Theme.text
    selectionColor: Theme.selection
    selectedTextColor: Theme.text
    // No size here: every use sets one, in pixels or (between whole pixels) in points, and a
    // font with both takes the pixels.

    TextLineSpacing {
        document: root.textDocument
        extra: root.extraLineSpacing
    }
}
