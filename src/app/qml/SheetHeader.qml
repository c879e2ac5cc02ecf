import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A sheet's title with its "Done" button.
RowLayout {
    id: root
    property string title
    signal done()

    spacing: 12
    Text {
        Layout.fillWidth: true
        text: root.title
        font.pixelSize: 22
        font.weight: Font.Bold
        color: Theme.text
        elide: Text.ElideRight
    }
    Button {
        objectName: "doneButton"
        text: qsTr("Done")
        onClicked: root.done()
    }
}
