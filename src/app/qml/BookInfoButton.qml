import QtQuick
import QtQuick.Controls
import Pagelark

// The detail pane header's "Book Info" button and the popover it opens.
IconButton {
    id: root
    objectName: "bookInfoButton"
    property var source: null
    property var settings: null

    symbol: "info.circle"
    help: qsTr("Show publication details (ISBN, publisher, publish date) and reading stats")
    onClicked: popover.opened ? popover.close() : popover.open()

    BookInfoView {
        id: popover
        source: root.source
        settings: root.settings
        x: Math.round(root.width - width)
        y: root.height + 6
    }
}
