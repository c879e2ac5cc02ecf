import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A menu entry: a checkmark column, an optional symbol, the text; accent-filled when highlighted.
MenuItem {
    id: item
    objectName: action && action.objectName ? action.objectName + "Item" : ""
    property string symbol
    property color tint: Theme.text
    // The action names its command in the shortcut table; the Shortcut items bind the keys.
    readonly property string shortcutText: action && action.shortcutId ? Shortcuts.text(action.shortcutId) : ""
    readonly property color ink: highlighted ? "white" : (enabled ? tint : Theme.tertiaryText)

    implicitHeight: 26
    implicitWidth: Math.max(180, row.implicitWidth + leftPadding + rightPadding)
    leftPadding: 8
    rightPadding: 14
    // Empty items, not null: a null leaves the style's check box and arrow images built, and they
    // reload their pictures each time the menu opens and closes.
    indicator: Item {}
    arrow: Item {}

    contentItem: RowLayout {
        id: row
        spacing: 7
        Item {
            implicitWidth: 12
            implicitHeight: 12
            Symbol {
                anchors.centerIn: parent
                visible: item.checked
                name: "checkmark"
                size: 12
                color: item.ink
            }
        }
        Symbol {
            visible: item.symbol.length > 0
            name: item.symbol
            size: 14
            color: item.ink
        }
        Text {
            Layout.fillWidth: true
            text: item.text
            font.pixelSize: Theme.body
            color: item.ink
            elide: Text.ElideRight
        }
        Text {
            visible: item.shortcutText.length > 0
            Layout.leftMargin: 16
            text: item.shortcutText
            font.pixelSize: Theme.body
            color: item.highlighted ? "white" : Theme.secondaryText
        }
    }
    background: Rectangle {
        x: 4
        width: item.width - 8
        height: item.height
        radius: 5
        color: item.highlighted ? Theme.accent : "transparent"
    }
}
