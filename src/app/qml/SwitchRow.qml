import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A switch with its title, an explanatory line under the title, and hover help.
FormRow {
    id: root
    property string title
    property string explanation
    property string help
    property bool checked
    property alias control: toggle
    signal toggled(bool checked)

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && root.help.length > 0
    ToolTip.text: root.help
    ToolTip.delay: 600

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: Theme.body
            color: Theme.text
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: root.explanation.length > 0
            text: root.explanation
            font.pixelSize: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        objectName: root.objectName.length > 0 ? root.objectName + "Switch" : ""
        checked: root.checked
        onToggled: root.toggled(checked)
        Accessible.name: root.title
        Accessible.description: root.explanation
        implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
        // Drawn from the theme: the stock track is nearly invisible when off.
        indicator: Rectangle {
            objectName: "switchTrack"
            implicitWidth: 34
            implicitHeight: 20
            x: toggle.leftPadding
            y: (toggle.height - height) / 2
            radius: height / 2
            color: toggle.checked ? Theme.accent : Theme.switchOff
            opacity: toggle.enabled ? 1 : 0.5
            Rectangle {
                x: toggle.checked ? parent.width - width - 2 : 2
                y: 2
                width: parent.height - 4
                height: width
                radius: width / 2
                color: "white"
                Behavior on x {
                    NumberAnimation { duration: 120; easing.type: Easing.InOutQuad }
                }
            }
            FocusRing { shown: toggle.visualFocus; radius: parent.radius + spread }
        }
        contentItem: null
    }
}
