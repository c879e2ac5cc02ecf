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
    signal toggleSelection()

    property bool wasCopied: false
    // An annotation without a UUID cannot be stored as copied: its mark lives on this card only.
    property bool locallyCopied: false
    // Follows the store, so a delegate reused for another row and "Clear All Copied Marks" redraw.
    readonly property bool isCopiedChecked: annotationUuid.length > 0
        ? (copiedStore.count, copiedStore.isCopied(annotationUuid))
        : locallyCopied

    readonly property color cardColor: theme[Cards.cardColorName(type, colorIndex, settings.useHighlightStyleColors)]
    readonly property bool hasDate: creationDate !== undefined && creationDate !== null && !isNaN(creationDate)
    // Reads dateFormatRaw so the text follows the Date Format setting.
    readonly property string dateText: hasDate ? (settings.dateFormatRaw, settings.formatDate(creationDate)) : ""
    readonly property string recencyName: hasDate ? Cards.recencyColorName(creationDate) : ""

    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: theme.controlBackground
    border.width: isSelected ? 2 : 1
    border.color: isSelected ? theme.accent : theme.hairline

    // A reused delegate now shows another annotation: the card's own marks do not carry over.
    onAnnotationIdChanged: {
        locallyCopied = false
        wasCopied = false
    }

    function setCopiedMark(value) {
        if (annotationUuid.length > 0)
            copiedStore.setCopied(value, annotationUuid)
        else
            locallyCopied = value
    }

    function copy() {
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
                objectName: "selectButton"
                symbol: card.isSelected ? "checkmark.circle.fill" : "circle"
                symbolColor: card.isSelected ? theme.accent : theme.secondaryText
                symbolSize: 15
                help: card.isSelected ? "Deselect this annotation" : "Select this annotation"
                onClicked: card.toggleSelection()
            }
            Text {
                objectName: "indexLabel"
                Layout.preferredWidth: 20
                text: card.index
                font.pixelSize: theme.caption
                color: theme.secondaryText
                horizontalAlignment: Text.AlignLeft
            }
            Rectangle {
                objectName: "kindChip"
                implicitWidth: kindRow.implicitWidth + 14
                implicitHeight: kindRow.implicitHeight + 6
                radius: 5
                color: theme.withOpacity(card.cardColor, 0.15)
                RowLayout {
                    id: kindRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol {
                        name: Cards.kindSymbolName(card.type)
                        size: 11
                        color: card.cardColor
                    }
                    Text {
                        text: card.typeName
                        font.pixelSize: theme.caption
                        font.weight: Font.DemiBold
                        color: card.cardColor
                    }
                }
            }
            Text {
                objectName: "wordCountLabel"
                visible: card.wordCount !== 0
                text: card.wordCount + " words"
                font.pixelSize: theme.caption2
                color: theme.secondaryText
            }
            RowLayout {
                objectName: "dateBadge"
                visible: card.hasDate
                spacing: 5
                HoverHandler { id: dateHover }
                ToolTip.visible: dateHover.hovered
                ToolTip.text: "Created " + card.dateText
                ToolTip.delay: 500
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: card.recencyName.length > 0 ? theme[card.recencyName] : theme.secondaryText
                }
                Text {
                    objectName: "dateText"
                    text: card.dateText
                    font.pixelSize: theme.caption2
                    color: theme.secondaryText
                }
            }
            Text {
                objectName: "styleCode"
                visible: settings.showStyleCodes
                text: "Style " + (card.colorIndex === undefined || card.colorIndex === null ? "–" : card.colorIndex)
                font.pixelSize: theme.caption2
                font.family: "monospace"
                color: theme.tertiaryText
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "copyButton"
                symbol: card.wasCopied ? "checkmark" : "doc.on.doc"
                symbolColor: card.wasCopied ? theme.green : theme.text
                symbolSize: 14
                help: "Copy this highlight and its note to the clipboard"
                onClicked: card.copy()
            }
            IconButton {
                objectName: "copiedSeal"
                symbol: card.isCopiedChecked ? "checkmark.seal.fill" : "checkmark.seal"
                symbolColor: card.isCopiedChecked ? theme.green : theme.secondaryText
                symbolSize: 14
                help: card.isCopiedChecked ? "Marked as copied — click to unmark" : "Mark as copied"
                onClicked: card.setCopiedMark(!card.isCopiedChecked)
            }
        }

        Text {
            objectName: "chapterCaption"
            visible: card.chapter.length > 0
            Layout.fillWidth: true
            text: card.chapter
            elide: Text.ElideRight
            font.pixelSize: theme.caption
            font.italic: true
            color: theme.secondaryText
        }

        Rectangle {
            objectName: "passage"
            visible: card.selectedText.length > 0
            Layout.fillWidth: true
            implicitHeight: passageText.implicitHeight + 20
            radius: 6
            color: theme.withOpacity(card.cardColor, 0.10)
            Rectangle {
                x: 0
                width: 3
                height: parent.height
                radius: 1.5
                color: card.cardColor
            }
            TextEdit {
                id: passageText
                objectName: "passageText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 12
                text: card.selectedText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: settings.annotationTextFontSize
                color: theme.text
                selectionColor: theme.selection
                selectedTextColor: theme.text
            }
        }

        ColumnLayout {
            objectName: "noteBlock"
            visible: card.note.length > 0
            Layout.fillWidth: true
            spacing: 6
            Rectangle {
                implicitWidth: noteLabel.implicitWidth + 14
                implicitHeight: noteLabel.implicitHeight + 6
                radius: 6
                color: theme.withOpacity(theme.green, 0.10)
                RowLayout {
                    id: noteLabel
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { name: "text.bubble"; size: 11; color: theme.green }
                    Text {
                        text: "Note"
                        font.pixelSize: theme.caption
                        font.weight: Font.DemiBold
                        color: theme.green
                    }
                }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: noteText.implicitHeight + 4
                Rectangle {
                    width: 3
                    height: parent.height
                    radius: 1.5
                    color: theme.green
                }
                TextEdit {
                    id: noteText
                    objectName: "noteText"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    text: card.note
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: settings.annotationNoteFontSize
                    color: theme.text
                    selectionColor: theme.selection
                    selectedTextColor: theme.text
                }
            }
        }
    }
}
