import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// One book of the library list: title, author and the one-line summary.
ItemDelegate {
    id: row
    required property int index
    required property string displayTitle
    required property string displayAuthor
    required property string summary
    required property bool isMissingBookData
    required property bool isSelected

    objectName: "bookRow" + index
    implicitHeight: column.implicitHeight + 16
    padding: 0
    hoverEnabled: true
    // The list is the Tab stop; its rows are chosen with the arrows.
    focusPolicy: Qt.NoFocus
    Accessible.name: displayTitle + ", " + displayAuthor + ", " + summary
    Accessible.selectable: true
    Accessible.selected: isSelected

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 7
        color: row.isSelected ? Theme.selection : row.hovered ? Theme.hover : "transparent"
    }

    contentItem: Item {
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 20
            anchors.rightMargin: 18
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: row.displayTitle
                    font.pixelSize: Settings.bookTitleFontSize
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                }
                Symbol {
                    visible: row.isMissingBookData
                    name: "exclamationmark.triangle.fill"
                    size: 13
                    color: Theme.readable(Theme.orange, Theme.sidebar, 3)
                    HoverHandler { id: warningHover }
                    ToolTip.visible: warningHover.hovered
                    ToolTip.text: qsTr("This book's data is missing from the Books database. Only annotations are available.")
                    ToolTip.delay: 400
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.displayAuthor
                font.pixelSize: Settings.bookAuthorFontSize
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 1
                text: row.summary
                font.pixelSize: Settings.bookStatsFontSize
                // The selection tint is darker than the sidebar: the summary needs the stronger grey.
                color: row.isSelected ? Theme.secondaryText : Theme.tertiaryText
                elide: Text.ElideRight
            }
        }
    }
}
