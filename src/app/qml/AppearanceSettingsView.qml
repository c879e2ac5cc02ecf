import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// The "Appearance" tab: every control reads and writes the shared settings manager.
ScrollView {
    id: root
    property var settings: null

    contentWidth: availableWidth
    // Given with the width: the automatic height is not kept up once the width is set.
    contentHeight: form.implicitHeight
    clip: true

    ColumnLayout {
        id: form
        width: root.availableWidth
        spacing: 18

        Item { implicitHeight: 2 }

        FormSection {
            title: qsTr("Appearance")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Color Scheme")
                    font.pixelSize: Theme.body
                    color: Theme.text
                }
                SymbolPicker {
                    objectName: "colorSchemePicker"
                    accessibleName: qsTr("Color Scheme")
                    options: [
                        { text: QT_TRANSLATE_NOOP("Labels", "System"), symbol: "circle.lefthalf.filled" },
                        { text: QT_TRANSLATE_NOOP("Labels", "Light"), symbol: "sun.max.fill" },
                        { text: QT_TRANSLATE_NOOP("Labels", "Dark"), symbol: "moon.fill" }
                    ]
                    currentIndex: root.settings ? root.settings.appearance : 0
                    onActivated: index => root.settings.appearanceRaw = options[index].text
                }
            }
        }

        FormSection {
            title: qsTr("Book Display")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SliderRow {
                objectName: "titleFontSize"
                divider: false
                label: qsTr("Title Font Size")
                from: 12; to: 24
                value: root.settings ? root.settings.bookTitleFontSize : 17
                onMoved: value => root.settings.bookTitleFontSize = value
            }
            SliderRow {
                objectName: "authorFontSize"
                label: qsTr("Author Font Size")
                from: 10; to: 20
                value: root.settings ? root.settings.bookAuthorFontSize : 15
                onMoved: value => root.settings.bookAuthorFontSize = value
            }
            SliderRow {
                objectName: "statsFontSize"
                label: qsTr("Statistics Font Size")
                from: 8; to: 16
                value: root.settings ? root.settings.bookStatsFontSize : 11
                onMoved: value => root.settings.bookStatsFontSize = value
            }
        }

        FormSection {
            title: qsTr("Annotation Display")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            SliderRow {
                objectName: "highlightFontSize"
                divider: false
                label: qsTr("Highlight Font Size")
                from: 10; to: 20
                value: root.settings ? root.settings.annotationTextFontSize : 13
                onMoved: value => root.settings.annotationTextFontSize = value
            }
            SliderRow {
                objectName: "noteFontSize"
                label: qsTr("Note Font Size")
                from: 10; to: 20
                value: root.settings ? root.settings.annotationNoteFontSize : 13
                onMoved: value => root.settings.annotationNoteFontSize = value
            }
            FormRow {
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Date Format")
                    font.pixelSize: Theme.body
                    color: Theme.text
                }
                SymbolPicker {
                    objectName: "dateFormatPicker"
                    accessibleName: qsTr("Date Format")
                    options: (root.settings ? root.settings.dateFormatOptionNames : []).map(name => ({ text: name, symbol: "" }))
                    currentIndex: root.settings ? root.settings.dateFormat : 3
                    onActivated: index => root.settings.dateFormatRaw = options[index].text
                }
            }
            SwitchRow {
                objectName: "useHighlightColors"
                title: qsTr("Use Apple Books Highlight Colors")
                explanation: qsTr("Use the original highlight color from Apple Books when available")
                help: qsTr("Switch between type-based colors and the original Apple Books highlight color")
                checked: root.settings ? root.settings.useHighlightStyleColors : true
                onToggled: checked => root.settings.useHighlightStyleColors = checked
            }
            SwitchRow {
                objectName: "showStyleCodes"
                title: qsTr("Show Style Codes")
                explanation: qsTr("Display the raw Apple Books style index on each annotation card")
                help: qsTr("Toggle visibility of the style code overlay on annotations")
                checked: root.settings ? root.settings.showStyleCodes : false
                onToggled: checked => root.settings.showStyleCodes = checked
            }
        }

        FormSection {
            title: qsTr("Preview")
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: previewRow.implicitHeight + 14
                    radius: 6
                    color: Theme.withOpacity(Theme.controlBackground, 0.5)
                    border.width: 1
                    border.color: Theme.hairline
                    RowLayout {
                        id: previewRow
                        anchors.fill: parent
                        anchors.margins: 7
                        spacing: 6
                        Text {
                            text: qsTr("Date Preview:")
                            font.pixelSize: Theme.caption
                            color: Theme.secondaryText
                        }
                        Text {
                            objectName: "datePreview"
                            Layout.fillWidth: true
                            // Re-read whenever the format changes.
                            text: root.settings ? (root.settings.dateFormatRaw, root.settings.formatDate(new Date())) : ""
                            font.pixelSize: Theme.caption2
                            font.weight: Font.Bold
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        FormSection {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            FormRow {
                divider: false
                Button {
                    objectName: "resetToDefaultsButton"
                    text: qsTr("Reset to Defaults")
                    onClicked: root.settings.resetToDefaults()
                }
                Item { Layout.fillWidth: true }
            }
        }

        Item { implicitHeight: 8 }
    }
}
