import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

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
    color: theme.textBackground
    border.width: isFocused ? 2 : 1
    border.color: isFocused ? theme.focusRing : theme.hairline

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 6
        spacing: 6

        Symbol {
            name: "magnifyingglass"
            size: 13
            color: theme.secondaryText
        }

        TextField {
            id: field
            objectName: root.objectName.length > 0 ? root.objectName + "Input" : ""
            Layout.fillWidth: true
            placeholderText: root.prompt
            placeholderTextColor: theme.tertiaryText
            color: theme.text
            font.pixelSize: theme.body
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
            symbolColor: theme.secondaryText
            symbolSize: 14
            help: qsTr("Clear search")
            Accessible.name: qsTr("Clear search")
            onClicked: field.clear()
        }
    }
}
