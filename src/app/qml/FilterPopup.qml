import QtQuick
import QtQuick.Controls
import Pagelark

// A compact filter or sort control: its label is the symbol and the current value's label; its
// menu is an inline picker titled `pickerTitle` over `options` (value, label, symbol), followed
// by any extra `content`. Choosing an entry reports its value.
MenuButton {
    id: root
    property string title
    property string pickerTitle
    property OptionListModel options: null
    property var value
    signal picked(var value)

    text: options && options.values ? options.label(value) : ""
    help: title

    MenuSectionHeader {
        text: root.pickerTitle
        visible: root.pickerTitle.length > 0
    }

    Instantiator {
        model: root.options
        delegate: AppMenuItem {
            required property var model
            required property int index
            objectName: root.objectName.length > 0 ? root.objectName + "Option" + index : ""
            text: model.label
            // Not checkable: choosing the current option again must not untick it.
            checked: root.options !== null && root.options.indexOf(root.value) === index
            symbol: model.symbol
            onTriggered: root.picked(model.value)
        }
        onObjectAdded: (index, object) => root.menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => root.menu.removeItem(object)
    }
}
