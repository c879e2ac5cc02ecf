import QtQuick
import QtQuick.Layouts
import Pagelark

// A centred symbol, title and optional message for an empty list or pane.
Item {
    id: root
    property string icon
    property string title
    property string message

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 64)
        spacing: 10

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: root.icon
            size: 44
            color: Theme.tertiaryText
            Accessible.ignored: true
        }
        Text {
            objectName: "emptyStateTitle"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 64
            text: root.title
            font.pixelSize: Theme.headline + 2
            font.weight: Font.DemiBold
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "emptyStateMessage"
            visible: root.message.length > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Math.min(380, root.width - 64)
            text: root.message
            font.pixelSize: Theme.body
            color: Theme.tertiaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
