import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A compact bordered button that opens a menu; accent-tinted while `isActive`.
AbstractButton {
    id: root
    property string systemImage
    property string help
    property bool isActive: false
    property bool showIndicator: true
    property real fontSize: theme.caption + 1
    default property alias content: menu.contentData
    property alias menu: menu

    readonly property color tint: isActive ? theme.accent : theme.text

    implicitHeight: 26
    implicitWidth: row.implicitWidth + 16
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    ToolTip.visible: hovered && help.length > 0 && !menu.visible
    ToolTip.text: help
    ToolTip.delay: 600

    onClicked: menu.visible ? menu.close() : menu.popup(root, 0, root.height + 4)

    background: Rectangle {
        radius: 6
        color: root.isActive ? theme.withOpacity(theme.accent, 0.12)
             : root.pressed || menu.visible ? theme.withOpacity(theme.text, 0.10)
             : root.hovered ? theme.hover : theme.controlBackground
        border.width: 1
        border.color: root.isActive ? theme.withOpacity(theme.accent, 0.7) : theme.separator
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
                visible: text.length > 0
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
                color: root.isActive ? root.tint : theme.secondaryText
            }
        }
    }

    AppMenu {
        id: menu
        objectName: root.objectName.length > 0 ? root.objectName + "Menu" : ""
    }
}
