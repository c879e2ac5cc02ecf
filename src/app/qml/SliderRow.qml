import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// A font size: the label, the stored value as a whole number, and a slider in steps of 1.
FormRow {
    id: root
    property string label
    property real value
    property real from
    property real to
    property alias slider: slider
    signal moved(real value)

    Text {
        text: root.label
        font.pixelSize: Theme.body
        color: Theme.text
        Layout.fillWidth: true
    }
    Text {
        objectName: root.objectName.length > 0 ? root.objectName + "Value" : ""
        // The stored value truncated, whatever the slider shows.
        text: Math.trunc(root.value)
        font.pixelSize: Theme.body
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 24
    }
    Slider {
        id: slider
        objectName: root.objectName.length > 0 ? root.objectName + "Slider" : ""
        Layout.preferredWidth: 150
        from: root.from
        to: root.to
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: root.value
        Accessible.name: root.label
        onMoved: root.moved(value)
    }
}
