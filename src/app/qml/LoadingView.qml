import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

Item {
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 32
            implicitHeight: 32
            running: parent.visible
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Loading your library…")
            font.pixelSize: Theme.subheadline
            color: Theme.secondaryText
        }
    }
}
