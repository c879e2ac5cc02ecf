import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// Mutually exclusive segments, each a label with an optional symbol: `options` is a list of
// { text, symbol }. Tab reaches the current segment, Left and Right choose the neighbour.
// Option texts are in English, shown through the "Labels" translation context; `optionModel`, when
// given, supplies the entries instead.
Rectangle {
    id: root
    property var options: []
    property OptionListModel optionModel: null
    // { text, symbol } in the user's language.
    readonly property var entries: optionModel
        ? optionModel.values.map(v => ({ text: optionModel.label(v), symbol: optionModel.symbol(v) }))
        : options.map(o => ({ text: qsTranslate("Labels", o.text), symbol: o.symbol || "" }))
    property int currentIndex: 0
    property string accessibleName
    signal activated(int index)

    implicitHeight: 28
    implicitWidth: segments.implicitWidth + 4
    radius: 7
    color: Theme.withOpacity(Theme.text, 0.07)
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

    function choose(index) {
        if (index < 0 || index >= entries.length || index === currentIndex)
            return
        // The keyboard moves first (if it is on the picker): a segment that has it keeps its
        // Tab stop.
        const segment = repeater.itemAt(index)
        const current = repeater.itemAt(currentIndex)
        if (segment && current && current.activeFocus)
            segment.forceActiveFocus(Qt.TabFocusReason)
        currentIndex = index
        activated(index)
    }

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            id: repeater
            model: root.entries
            // Radio buttons to assistive technology: one of a group, the chosen one checked.
            delegate: RadioButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool current: root.currentIndex === index
                objectName: root.objectName.length > 0 ? root.objectName + "Segment" + index : ""
                text: modelData.text
                checked: current
                padding: 0
                indicator: null
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: label.implicitWidth + 24
                hoverEnabled: true
                focusPolicy: current ? Qt.TabFocus : Qt.NoFocus
                Accessible.name: text
                onClicked: root.choose(index)
                Keys.onLeftPressed: root.choose(index - 1)
                Keys.onRightPressed: root.choose(index + 1)
                background: Rectangle {
                    radius: 5
                    color: segment.current ? Theme.controlBackground : segment.hovered ? Theme.hover : "transparent"
                    border.width: segment.current ? 1 : 0
                    border.color: Theme.separator
                }
                contentItem: Item {
                    RowLayout {
                        id: label
                        anchors.centerIn: parent
                        spacing: 5
                        Symbol {
                            visible: (segment.modelData.symbol || "").length > 0
                            name: segment.modelData.symbol || ""
                            size: 13
                            color: Theme.text
                        }
                        Text {
                            text: segment.text
                            font.pixelSize: Theme.body
                            font.weight: segment.current ? Font.DemiBold : Font.Normal
                            color: Theme.text
                        }
                    }
                }
                FocusRing {}
            }
        }
    }
}
