import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A compact bordered button that opens a menu; accent-tinted while `isActive`. `compact` shows
// the symbol alone (the text moves to the hover help) where a row has no room for it.
AbstractButton {
    id: root
    property string systemImage
    property string help
    property bool isActive: false
    property bool showIndicator: true
    property bool compact: false
    property real fontSize: Theme.caption + 1
    default property alias content: menu.contentData
    property alias menu: menu
    // The width with its text shown, whatever `compact` says: what a row measures to decide.
    readonly property real fullWidth: fullMetrics.advanceWidth + (systemImage.length > 0 ? 17 : 0)
                                      + (showIndicator ? 14 : 0) + 16

    readonly property color tint: isActive ? Theme.accentText : Theme.text

    implicitHeight: 26
    implicitWidth: row.implicitWidth + 16
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: text.length > 0 && help.length > 0 && help !== text ? help + ": " + text : (text.length > 0 ? text : help)

    ToolTip.visible: hovered && !menu.visible && (help.length > 0 || compact)
    ToolTip.text: compact && text.length > 0 && text !== help ? (help.length > 0 ? help + ": " + text : text) : help
    ToolTip.delay: 600

    onClicked: menu.visible ? menu.close() : menu.popup(root, 0, root.height + 4)
    // Down opens the menu too, as on a desktop pop-up button.
    Keys.onDownPressed: if (!menu.visible) menu.popup(root, 0, root.height + 4)

    TextMetrics {
        id: fullMetrics
        text: root.text
        font.pixelSize: root.fontSize
        font.weight: Font.Medium
    }

    background: Rectangle {
        radius: 6
        color: root.isActive ? Theme.withOpacity(Theme.accent, 0.12)
             : root.pressed || menu.visible ? Theme.withOpacity(Theme.text, 0.10)
             : root.hovered ? Theme.hover : Theme.controlBackground
        border.width: 1
        border.color: root.isActive ? Theme.withOpacity(Theme.accent, 0.7) : Theme.separator
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 5
            Symbol {
                visible: root.systemImage.length > 0
                name: root.systemImage
                size: 12
                color: root.tint
            }
            Text {
                visible: text.length > 0 && !root.compact
                text: root.text
                font.pixelSize: root.fontSize
                font.weight: Font.Medium
                color: root.tint
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
            }
            Symbol {
                visible: root.showIndicator
                name: "chevron.down"
                size: 9
                color: root.isActive ? root.tint : Theme.secondaryText
            }
        }
    }
    FocusRing {}

    AppMenu {
        id: menu
        objectName: root.objectName.length > 0 ? root.objectName + "Menu" : ""
        // Back to the button when the menu closes, so the keyboard stays where it was.
        onClosed: if (menuHadKeyboard) root.forceActiveFocus(Qt.TabFocusReason)
        property bool menuHadKeyboard: false
        onAboutToShow: menuHadKeyboard = root.activeFocus
    }
}
