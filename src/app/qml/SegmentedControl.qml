import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A segmented picker: one pressed-in segment among `options` (English texts, shown through the
// "Labels" translation context) or the rows of `optionModel`. Tab reaches the current segment,
// Left and Right choose the neighbour.
Rectangle {
    id: root
    property var options: []
    property OptionListModel optionModel: null
    readonly property var labels: optionModel ? optionModel.values.map(v => optionModel.label(v))
                                              : options.map(text => qsTranslate("Labels", text))
    property int currentIndex: 0
    property string help
    // What a screen reader calls the group.
    property string accessibleName
    signal activated(int index)

    implicitHeight: 26
    implicitWidth: row.implicitWidth + 4
    radius: 7
    color: Theme.withOpacity(Theme.text, Theme.dark ? 0.10 : 0.07)
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName
    Accessible.description: help

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    function step(delta) {
        const next = Math.max(0, Math.min(labels.length - 1, currentIndex + delta))
        if (next !== currentIndex) {
            // The keyboard moves first: a segment that has it keeps its Tab stop.
            const segment = segments.itemAt(next)
            if (segment)
                segment.forceActiveFocus(Qt.TabFocusReason)
            root.activated(next)
        }
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            id: segments
            model: root.labels
            // Radio buttons to assistive technology: one of a group, the chosen one checked.
            delegate: RadioButton {
                id: segment
                required property string modelData
                required property int index
                objectName: root.objectName.length > 0 ? root.objectName + "Segment" + index : ""
                readonly property bool current: index === root.currentIndex
                implicitHeight: 22
                implicitWidth: label.implicitWidth + 24
                hoverEnabled: true
                // Only the chosen segment is a Tab stop; the arrows move between them.
                focusPolicy: current ? Qt.TabFocus : Qt.NoFocus
                text: modelData
                checked: current
                padding: 0
                indicator: null
                Accessible.name: text
                onClicked: if (!current) root.activated(index)
                Keys.onLeftPressed: root.step(-1)
                Keys.onRightPressed: root.step(1)
                background: Rectangle {
                    radius: 5
                    color: segment.current ? (Theme.dark ? "#5a5a5e" : "#ffffff")
                         : segment.hovered ? Theme.hover : "transparent"
                    border.width: segment.current && !Theme.dark ? 1 : 0
                    border.color: Theme.separator
                }
                contentItem: Text {
                    id: label
                    text: segment.text
                    font.pixelSize: Theme.caption + 1
                    font.weight: segment.current ? Font.DemiBold : Font.Normal
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                FocusRing {}
            }
        }
    }
}
