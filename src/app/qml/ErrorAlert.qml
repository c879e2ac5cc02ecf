import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A failure the user caused, with its reason, acknowledged with "OK".
Dialog {
    id: root
    property string message

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    padding: 20
    topPadding: 20
    closePolicy: Popup.CloseOnEscape

    function show(title, message) {
        root.title = title
        root.message = message
        open()
    }

    background: Rectangle {
        color: theme.controlBackground
        radius: 10
        border.width: 1
        border.color: theme.separator
    }
    header: Item { implicitHeight: 0 }
    contentItem: ColumnLayout {
        spacing: 10
        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "exclamationmark.triangle"
            size: 36
            color: theme.orange
        }
        Text {
            objectName: "errorAlertTitle"
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: theme.headline
            font.weight: Font.DemiBold
            color: theme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "errorAlertMessage"
            Layout.fillWidth: true
            text: root.message
            font.pixelSize: theme.body
            color: theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "errorAlertOkButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            Layout.preferredWidth: 120
            text: "OK"
            highlighted: true
            onClicked: root.close()
        }
    }
}
