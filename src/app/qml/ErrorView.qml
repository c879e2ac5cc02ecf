import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A load failure with its two ways out.
Item {
    id: root
    property string errorMessage
    signal retry()
    signal chooseFolder()

    ColumnLayout {
        anchors.centerIn: parent
        width: root.width - 64
        spacing: 12

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "exclamationmark.triangle"
            size: 48
            color: Theme.readable(Theme.orange, Theme.sidebar, 3)
            Accessible.ignored: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Error Loading Data")
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            objectName: "errorMessageText"
            Layout.fillWidth: true
            text: root.errorMessage
            font.pixelSize: Theme.body
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            spacing: 8
            AppButton {
                objectName: "tryAgainButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: chooseButton.implicitWidth
                text: qsTr("Try Again")
                prominent: true
                onClicked: root.retry()
            }
            AppButton {
                id: chooseButton
                objectName: "chooseFolderButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Choose Books Data Folder…")
                onClicked: root.chooseFolder()
            }
        }
    }
}
