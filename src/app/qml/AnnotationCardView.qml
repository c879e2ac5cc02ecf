import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// One annotation: header (selection, position, kind, length, date, copy, copied mark), the
// highlighted passage and the note.
Rectangle {
    id: card
    property int index: 0
    property int type: 0
    property string typeName
    property string selectedText
    property string note
    property int wordCount: 0
    property var creationDate: undefined
    property var colorIndex: undefined
    property string annotationId
    property string annotationUuid
    property bool isSelected: false
    // The chapter the passage is in; empty when unknown.
    property string chapter
    // When Apple Books was first found without it (the backup keeps it); undefined otherwise.
    property var removedSince: undefined
    readonly property bool isRemoved: removedSince !== undefined && removedSince !== null
    // The card the keyboard works on in its list: only its buttons are Tab stops.
    property bool isCurrent: false
    signal toggleSelection()
    // The user worked with this card (clicked or copied): it becomes the current card.
    signal used()

    property bool wasCopied: false
    // An annotation without a UUID cannot be stored as copied: its mark lives on this card only.
    property bool locallyCopied: false
    // The model's copied mark, which follows the store: a delegate reused for another row and
    // "Clear All Copied Marks" redraw.
    property bool isCopied: false
    readonly property bool isCopiedChecked: annotationUuid.length > 0 ? isCopied : locallyCopied

    readonly property color cardColor: Theme[Cards.cardColorName(type, colorIndex, Settings.useHighlightStyleColors)]
    readonly property bool hasDate: creationDate !== undefined && creationDate !== null && !isNaN(creationDate)
    // Reads dateFormatRaw so the text follows the Date Format setting.
    readonly property string dateText: hasDate ? (Settings.dateFormatRaw, Settings.formatDate(creationDate)) : ""
    readonly property string recencyName: hasDate ? Cards.recencyColorName(creationDate) : ""

    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: Theme.controlBackground
    border.width: isSelected ? 2 : 1
    border.color: isSelected ? Theme.accent : Theme.hairline

    // A screen reader reads the card as its kind, its date and its text.
    Accessible.role: Accessible.ListItem
    Accessible.name: typeName + (dateText.length > 0 ? ", " + dateText : "")
                     + (selectedText.length > 0 ? ": " + selectedText : "")
                     + (note.length > 0 ? (selectedText.length > 0 ? " " + qsTr("Note: %1").arg(note) : ": " + note) : "")
    Accessible.selectable: true
    Accessible.selected: isSelected

    readonly property bool hasKeyboard: selectButton.activeFocus || copyButton.activeFocus || copiedSeal.activeFocus

    // Gives the keyboard to one of the card's buttons, by its object name.
    function focusButton(name) {
        const button = name === "copyButton" ? copyButton : name === "copiedSeal" ? copiedSeal : selectButton
        button.forceActiveFocus(Qt.TabFocusReason)
    }
    function focusedButtonName() {
        return copyButton.activeFocus ? "copyButton" : copiedSeal.activeFocus ? "copiedSeal" : "selectButton"
    }

    // A reused delegate now shows another annotation: the card's own marks do not carry over.
    onAnnotationIdChanged: {
        locallyCopied = false
        wasCopied = false
    }

    function setCopiedMark(value) {
        if (annotationUuid.length > 0)
            CopiedMarks.setCopied(value, annotationUuid)
        else
            locallyCopied = value
    }

    function copy() {
        used()
        Clipboard.setText(Cards.copyText(selectedText, note))
        setCopiedMark(true)
        wasCopied = true
        // Each press schedules its own reset; none cancels another.
        const reset = Qt.createQmlObject("import QtQuick; Timer { interval: 3000 }", card)
        reset.triggered.connect(() => { card.wasCopied = false; reset.destroy() })
        reset.start()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            IconButton {
                id: selectButton
                objectName: "selectButton"
                symbol: card.isSelected ? "checkmark.circle.fill" : "circle"
                symbolColor: card.isSelected ? Theme.accentText : Theme.secondaryText
                symbolSize: 15
                help: card.isSelected ? qsTr("Deselect this annotation") : qsTr("Select this annotation")
                accessibleName: qsTr("Select annotation %1").arg(card.index)
                focusPolicy: card.isCurrent ? Qt.TabFocus : Qt.NoFocus
                // Checkable so that a screen reader hears a check box and its state; the model
                // decides, the binding brings the state back after the click.
                checkable: true
                checked: card.isSelected
                onClicked: card.toggleSelection()
            }
            Text {
                objectName: "indexLabel"
                Layout.preferredWidth: Math.max(20, implicitWidth)
                text: card.index
                font.pixelSize: Theme.caption
                font.family: Theme.digitsFamily
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignLeft
                Accessible.ignored: true
            }
            KindChip {
                objectName: "kindChip"
                type: card.type
                typeName: card.typeName
                cardColor: card.cardColor
            }
            // The word count and the date give way (elided) before the buttons do in a
            // narrow window.
            Text {
                objectName: "wordCountLabel"
                visible: card.wordCount !== 0
                // A pixel to spare: laid out at exactly its measured width, text can still elide.
                Layout.fillWidth: true
                Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                Layout.minimumWidth: Math.min(implicitWidth, 40)
                text: qsTr("%n words", "", card.wordCount)
                font.pixelSize: Theme.caption2
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "recencyDot"
                visible: card.hasDate
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: card.recencyName.length > 0 ? Theme.readable(Theme[card.recencyName], Theme.controlBackground, 3)
                                                   : Theme.secondaryText
            }
            Text {
                objectName: "dateText"
                visible: card.hasDate
                Layout.leftMargin: -3
                Layout.fillWidth: true
                Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                Layout.minimumWidth: Math.min(implicitWidth, 40)
                text: card.dateText
                font.pixelSize: Theme.caption2
                color: Theme.secondaryText
                elide: Text.ElideRight
                HoverHandler { id: dateHover }
                ToolTip.visible: dateHover.hovered
                ToolTip.text: qsTr("Created %1").arg(card.dateText)
                ToolTip.delay: 500
            }
            Text {
                objectName: "styleCode"
                visible: Settings.showStyleCodes
                text: qsTr("Style %1").arg(card.colorIndex === undefined || card.colorIndex === null ? "–" : card.colorIndex)
                font.pixelSize: Theme.caption2
                font.family: Theme.digitsFamily
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true; Layout.preferredWidth: 0 }
            IconButton {
                id: copyButton
                objectName: "copyButton"
                // The checkmark fades in over the copy symbol (0.2 s) and back 3 s later.
                symbol: ""
                symbolSize: 14
                help: qsTr("Copy this highlight and its note to the clipboard")
                accessibleName: card.wasCopied ? qsTr("Copied") : qsTr("Copy")
                focusPolicy: card.isCurrent ? Qt.TabFocus : Qt.NoFocus
                onClicked: card.copy()
                Symbol {
                    anchors.centerIn: parent
                    name: "doc.on.doc"
                    size: 14
                    color: Theme.text
                    opacity: 1 - checkmark.opacity
                }
                Symbol {
                    id: checkmark
                    objectName: "copiedCheckmark"
                    anchors.centerIn: parent
                    name: "checkmark"
                    size: 14
                    color: Theme.readable(Theme.green, Theme.controlBackground, 3)
                    opacity: card.wasCopied ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                    }
                }
            }
            IconButton {
                id: copiedSeal
                objectName: "copiedSeal"
                symbol: card.isCopiedChecked ? "checkmark.seal.fill" : "checkmark.seal"
                symbolColor: card.isCopiedChecked ? Theme.readable(Theme.green, Theme.controlBackground, 3) : Theme.secondaryText
                symbolSize: 14
                help: card.isCopiedChecked ? qsTr("Marked as copied — click to unmark") : qsTr("Mark as copied")
                accessibleName: qsTr("Marked as copied")
                focusPolicy: card.isCurrent ? Qt.TabFocus : Qt.NoFocus
                checkable: true
                checked: card.isCopiedChecked
                onClicked: {
                    card.used()
                    card.setCopiedMark(!card.isCopiedChecked)
                }
            }
        }

        // Built only for the rare removed annotation: every card costs its items on each keystroke
        // that brings it into view.
        Loader {
            active: card.isRemoved
            visible: active
            sourceComponent: Rectangle {
                objectName: "removedBadge"
                implicitWidth: removedRow.implicitWidth + 14
                implicitHeight: removedRow.implicitHeight + 6
                radius: 5
                color: Theme.withOpacity(Theme.red, 0.12)
                readonly property color ink: Theme.readable(Theme.red, Theme.blend(color, Theme.controlBackground))
                HoverHandler { id: removedHover }
                ToolTip.visible: removedHover.hovered
                ToolTip.text: card.isRemoved
                    ? qsTr("Apple Books no longer has this annotation (first found missing on %1). The backup keeps it.")
                        .arg(card.removedSince.toLocaleDateString(Qt.locale(), Locale.ShortFormat))
                    : ""
                ToolTip.delay: 500
                RowLayout {
                    id: removedRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol {
                        name: "trash"
                        size: 11
                        color: parent.parent.ink
                    }
                    Text {
                        objectName: "removedLabel"
                        text: qsTr("Removed from Apple Books")
                        font.pixelSize: Theme.caption
                        font.weight: Font.DemiBold
                        color: parent.parent.ink
                    }
                }
            }
        }

        Text {
            objectName: "chapterCaption"
            visible: card.chapter.length > 0
            Layout.fillWidth: true
            text: card.chapter
            elide: Text.ElideRight
            font.pixelSize: Theme.caption
            font.italic: true
            color: Theme.secondaryText
        }

        // The passage and the note are wrapped text whose height follows their width. They are
        // laid out directly by the card's layouts: an item that takes its height from anchored
        // wrapped text inside a layout keeps a stale height (several times too tall) when the
        // width arrives during the layout pass.
        SelectableText {
            id: passageText
            objectName: "passageText"
            visible: card.selectedText.length > 0
            Layout.fillWidth: true
            text: card.selectedText
            leftPadding: 14
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            font.pixelSize: Settings.annotationTextFontSize
            Accessible.ignored: true
            Rectangle {
                objectName: "passage"
                z: -1
                anchors.fill: parent
                radius: 6
                color: Theme.withOpacity(card.cardColor, 0.10)
                Rectangle {
                    width: 3
                    height: parent.height
                    radius: 1.5
                    color: card.cardColor
                }
            }
        }

        ColumnLayout {
            objectName: "noteBlock"
            visible: card.note.length > 0
            Layout.fillWidth: true
            spacing: 6
            Rectangle {
                objectName: "noteLabel"
                implicitWidth: noteLabel.implicitWidth + 14
                implicitHeight: noteLabel.implicitHeight + 6
                radius: 6
                color: Theme.withOpacity(Theme.green, 0.10)
                readonly property color ink: Theme.readable(Theme.green, Theme.blend(color, Theme.controlBackground))
                RowLayout {
                    id: noteLabel
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { name: "text.bubble"; size: 11; color: parent.parent.ink }
                    Text {
                        text: qsTr("Note")
                        font.pixelSize: Theme.caption
                        font.weight: Font.DemiBold
                        color: parent.parent.ink
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 11
                Rectangle {
                    Layout.fillHeight: true
                    implicitWidth: 3
                    radius: 1.5
                    color: Theme.green
                }
                SelectableText {
                    id: noteText
                    objectName: "noteText"
                    Layout.fillWidth: true
                    topPadding: 2
                    bottomPadding: 2
                    text: card.note
                    font.pixelSize: Settings.annotationNoteFontSize
                    Accessible.ignored: true
                }
            }
        }
    }

    // The card the keyboard is on.
    FocusRing {
        objectName: "cardFocusRing"
        shown: card.isCurrent && card.hasKeyboard
        spread: 3
        radius: card.radius + 3
    }
}
