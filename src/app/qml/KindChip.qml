import QtQuick
import QtQuick.Layouts
import Pagelark

// An annotation's kind on a tint of its card colour, in a shade of that colour that reads on the
// tint.
Rectangle {
    id: chip
    property int type: 0
    property string typeName
    property color cardColor

    implicitWidth: kindRow.implicitWidth + 14
    implicitHeight: kindRow.implicitHeight + 6
    radius: 5
    color: Theme.withOpacity(cardColor, 0.15)
    // Worked out from the card colour alone: read from `color`, a rebound card that changed colour
    // first worked it out against the old tint and drew its symbol in that passing shade.
    readonly property color ink: Theme.readable(cardColor,
        Theme.blend(Theme.withOpacity(cardColor, 0.15), Theme.controlBackground))

    RowLayout {
        id: kindRow
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            name: Cards.kindSymbolName(chip.type)
            size: 11
            color: chip.ink
        }
        Text {
            objectName: "kindLabel"
            visible: text.length > 0
            text: chip.typeName
            font.pixelSize: Theme.caption
            font.weight: Font.DemiBold
            color: chip.ink
        }
    }
}
