import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// An alert or a confirmation: a symbol, a title, a message and one or two buttons. Return
// chooses the default button (`acceptText`), Escape the other one, or closes a plain alert.
Dialog {
    id: root
    property string symbol: "exclamationmark.triangle"
    property color symbolColor: Theme.orange
    property string message
    property string acceptText: qsTr("OK")
    // Empty: the alert has only the default button.
    property string rejectText

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: Math.min(400, parent ? parent.width - 40 : 400)
    padding: 20
    topPadding: 20
    // Escape is handled below so that it always reports a rejection.
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Theme.controlBackground
        radius: 10
        border.width: 1
        border.color: Theme.separator
    }
    header: Item { implicitHeight: 0 }
    contentItem: ColumnLayout {
        spacing: 10
        focus: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.title
        Accessible.description: root.message
        Keys.onReturnPressed: root.accept()
        Keys.onEnterPressed: root.accept()
        Keys.onEscapePressed: root.reject()

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            visible: root.symbol.length > 0
            name: root.symbol
            size: 36
            color: Theme.readable(root.symbolColor, Theme.controlBackground, 3)
        }
        Text {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "alertMessage"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.message
            font.pixelSize: Theme.body
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            spacing: 10
            AppButton {
                objectName: "alertRejectButton"
                visible: root.rejectText.length > 0
                Layout.preferredWidth: Math.max(110, implicitWidth)
                text: root.rejectText
                onClicked: root.reject()
            }
            AppButton {
                objectName: "alertAcceptButton"
                Layout.preferredWidth: Math.max(110, implicitWidth)
                text: root.acceptText
                prominent: true
                onClicked: root.accept()
            }
        }
    }
}
