import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu picker whose entries may carry a symbol: `options` is a list of { text, symbol }.
ComboBox {
    id: root
    property var options: []

    implicitWidth: 150
    model: options
    textRole: "text"

    delegate: ItemDelegate {
        required property var modelData
        required property int index
        width: root.popup.width
        highlighted: root.highlightedIndex === index
        contentItem: RowLayout {
            spacing: 6
            Symbol {
                visible: (modelData.symbol || "").length > 0
                name: modelData.symbol || ""
                size: 13
                color: theme.text
            }
            Text {
                Layout.fillWidth: true
                text: modelData.text
                font.pixelSize: theme.body
                color: theme.text
                elide: Text.ElideRight
            }
        }
    }
    contentItem: RowLayout {
        spacing: 6
        Item { implicitWidth: 4 }
        Symbol {
            readonly property var current: root.currentIndex >= 0 && root.currentIndex < root.options.length ? root.options[root.currentIndex] : null
            visible: current !== null && (current.symbol || "").length > 0
            name: current ? (current.symbol || "") : ""
            size: 13
            color: theme.text
        }
        Text {
            Layout.fillWidth: true
            text: root.displayText
            font.pixelSize: theme.body
            color: theme.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
