import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A menu picker whose entries may carry a symbol: `options` is a list of { text, symbol }.
// Option texts are in English, shown through the "Labels" translation context; `optionModel`, when
// given, supplies the entries instead.
ComboBox {
    id: root
    property var options: []
    property OptionListModel optionModel: null
    // { text, symbol } in the user's language.
    readonly property var entries: optionModel
        ? optionModel.values.map(v => ({ text: optionModel.label(v), symbol: optionModel.symbol(v) }))
        : options.map(o => ({ text: qsTranslate("Labels", o.text), symbol: o.symbol || "" }))

    implicitWidth: 150
    model: entries
    textRole: "text"
    Accessible.name: accessibleName
    // What a screen reader calls the picker (its row's label).
    property string accessibleName

    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        // The highlighted entry is drawn on the accent: its text turns to the palette's
        // highlighted text so it stays readable.
        readonly property color ink: highlighted ? palette.highlightedText : Theme.text
        width: root.popup.width
        highlighted: root.highlightedIndex === index
        Accessible.name: modelData.text
        contentItem: RowLayout {
            spacing: 6
            Symbol {
                visible: (option.modelData.symbol || "").length > 0
                name: option.modelData.symbol || ""
                size: 13
                color: option.ink
            }
            Text {
                Layout.fillWidth: true
                text: option.modelData.text
                font.pixelSize: Theme.body
                color: option.ink
                elide: Text.ElideRight
            }
        }
    }
    contentItem: RowLayout {
        spacing: 6
        Item { implicitWidth: 4 }
        Symbol {
            readonly property var current: root.currentIndex >= 0 && root.currentIndex < root.entries.length ? root.entries[root.currentIndex] : null
            visible: current !== null && (current.symbol || "").length > 0
            name: current ? (current.symbol || "") : ""
            size: 13
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            text: root.displayText
            font.pixelSize: Theme.body
            color: Theme.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
