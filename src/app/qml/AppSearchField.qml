import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// The search field used by the sidebar and the detail pane.
Rectangle {
    id: root
    property string prompt
    property alias text: field.text
    readonly property bool isFocused: field.activeFocus
    property alias field: field

    implicitHeight: 28
    implicitWidth: 200
    radius: 7
    color: Theme.textBackground
    border.width: isFocused ? 2 : 1
    border.color: isFocused ? Theme.focusRing : Theme.hairline

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 6
        spacing: 6

        Symbol {
            name: "magnifyingglass"
            size: 13
            color: Theme.secondaryText
        }

        TextField {
            id: field
            objectName: root.objectName.length > 0 ? root.objectName + "Input" : ""
            Layout.fillWidth: true
            placeholderText: root.prompt
            placeholderTextColor: Theme.tertiaryText
            color: Theme.text
            font.pixelSize: Theme.body
            background: null
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            Accessible.name: root.prompt
            // clear() keeps an owner's binding on `text`; assigning "" would drop it.
            Keys.onEscapePressed: clear()
        }

        IconButton {
            objectName: root.objectName.length > 0 ? root.objectName + "Clear" : ""
            visible: field.text.length > 0
            symbol: "xmark.circle.fill"
            symbolColor: Theme.secondaryText
            symbolSize: 14
            help: qsTr("Clear search")
            Accessible.name: qsTr("Clear search")
            onClicked: field.clear()
        }
    }
}
