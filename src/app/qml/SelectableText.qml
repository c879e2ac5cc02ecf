import QtQuick
import Pagelark

// Wrapped plain text the mouse can select. It is laid out and drawn as a Text, several times
// cheaper to rebind than a TextEdit when a list's cards change on every keystroke; the TextEdit
// that selects is built over it only while the pointer is there or it holds a selection or the
// keyboard, and it then draws the text in the Text's place.
Text {
    id: root
    property color textColor: Theme.text
    // Whether the selecting editor is built and draws the text.
    readonly property bool selecting: editor.item !== null
    property bool keepsEditor: false

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: selecting ? "transparent" : textColor

    HoverHandler {
        id: hover
        cursorShape: Qt.IBeamCursor
    }

    Loader {
        id: editor
        anchors.fill: parent
        active: hover.hovered || root.keepsEditor
        sourceComponent: TextEdit {
            objectName: root.objectName + "Editor"
            text: root.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            activeFocusOnTab: false
            wrapMode: TextEdit.Wrap
            font: root.font
            leftPadding: root.leftPadding
            rightPadding: root.rightPadding
            topPadding: root.topPadding
            bottomPadding: root.bottomPadding
            color: root.textColor
            selectionColor: Theme.selection
            selectedTextColor: root.textColor
            Accessible.ignored: true
            readonly property bool holds: selectedText.length > 0 || activeFocus
            onHoldsChanged: root.keepsEditor = holds
        }
    }
}
