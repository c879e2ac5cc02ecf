import QtQuick
import QtQuick.Controls
import Pagelark

// A compact filter or sort control: its label is the symbol and the current value; its menu is
// an inline picker titled `pickerTitle` over `options` (strings, or objects with `text` and
// `symbol`), followed by any extra `content`.
// Option texts may be values the app keeps in English (sorts, filters, formats, sources): they
// are shown through the "Labels" translation context.
MenuButton {
    id: root
    property string title
    property string value
    property string pickerTitle
    property var options: []
    // The option's text and its place in `options`: enumerated options go by the place.
    signal picked(string value, int index)

    text: qsTranslate("Labels", value)
    help: title

    MenuSectionHeader {
        text: root.pickerTitle
        visible: root.pickerTitle.length > 0
    }

    Instantiator {
        model: root.options
        delegate: AppMenuItem {
            required property var modelData
            required property int index
            readonly property string optionText: typeof modelData === "string" ? modelData : modelData.text
            readonly property string optionSymbol: typeof modelData === "string" ? "" : (modelData.symbol || "")
            objectName: root.objectName.length > 0 ? root.objectName + "Option" + index : ""
            text: qsTranslate("Labels", optionText)
            // Not checkable: choosing the current option again must not untick it.
            checked: optionText === root.value
            symbol: optionSymbol
            onTriggered: root.picked(optionText, index)
        }
        onObjectAdded: (index, object) => root.menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => root.menu.removeItem(object)
    }
}
