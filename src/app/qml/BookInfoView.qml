import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// The book's cover, publication details, reading state, description, subjects and the places
// the details came from. Resolves while open; closing cancels the lookup.
Popup {
    id: popover
    objectName: "bookInfoView"
    // The detail pane's AnnotationListModel.
    property var source: null
    property var settings: null
    readonly property alias model: info

    width: 440
    height: 540
    padding: 0
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: Theme.controlBackground
        radius: 10
        border.width: 1
        border.color: Theme.separator
    }

    BookInfoModel {
        id: info
        objectName: "bookInfoModel"
        source: popover.source
        settings: popover.settings
        client: Http
        cache: MetadataCache
        active: popover.opened
    }

    component DetailRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 0
        Text {
            Layout.preferredWidth: 90
            Layout.alignment: Qt.AlignTop
            text: parent.label
            font.pixelSize: Theme.body
            color: Theme.secondaryText
        }
        TextEdit {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: parent.value
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: Theme.body
            color: Theme.text
            selectionColor: Theme.selection
            selectedTextColor: Theme.text
        }
    }

    component SectionHeading: Text {
        font.pixelSize: Theme.caption
        font.weight: Font.DemiBold
        color: Theme.secondaryText
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            Text {
                text: qsTr("Book Info")
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                objectName: "bookInfoProgress"
                visible: info.isLoading
                running: info.isLoading
                implicitWidth: 20
                implicitHeight: 20
            }
            Button {
                id: refreshButton
                objectName: "bookInfoRefreshButton"
                text: qsTr("Refresh")
                icon.source: "image://symbol/arrow.clockwise?color=" + encodeURIComponent(Theme.text.toString())
                icon.width: 12
                icon.height: 12
                font.pixelSize: Theme.caption
                enabled: !info.isLoading
                onClicked: info.refresh()
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Re-read the EPUB file and repeat the online lookup")
                ToolTip.delay: 600
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            ColumnLayout {
                width: scroll.availableWidth - 28
                x: 14
                spacing: 16

                Item { implicitHeight: 0 }

                // Title block.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Item {
                        objectName: "bookInfoCover"
                        visible: info.coverUrl.length > 0
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 80
                        implicitHeight: 120
                        Rectangle {
                            objectName: "bookInfoCoverPlaceholder"
                            anchors.fill: parent
                            radius: 4
                            color: Theme.withOpacity(Theme.secondaryText, 0.1)
                            visible: cover.status !== Image.Ready
                        }
                        Image {
                            id: cover
                            objectName: "bookInfoCoverImage"
                            anchors.fill: parent
                            source: info.coverUrl
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                        // Rounds the painted picture's corners: the inner edge of a border
                        // in the popover's colour has radius (radius - border.width) = 4.
                        Rectangle {
                            objectName: "bookInfoCoverCorners"
                            visible: cover.status === Image.Ready
                            x: (parent.width - cover.paintedWidth) / 2 - border.width
                            y: (parent.height - cover.paintedHeight) / 2 - border.width
                            width: cover.paintedWidth + 2 * border.width
                            height: cover.paintedHeight + 2 * border.width
                            radius: 4 + border.width
                            border.width: 3
                            border.color: Theme.controlBackground
                            color: "transparent"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Text {
                            objectName: "bookInfoTitle"
                            Layout.fillWidth: true
                            text: info.title
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.text
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "bookInfoAuthor"
                            Layout.fillWidth: true
                            text: info.author
                            font.pixelSize: Theme.body
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Details.
                ColumnLayout {
                    objectName: "bookInfoDetails"
                    Layout.fillWidth: true
                    visible: info.detailRows.length > 0
                    spacing: 6
                    Repeater {
                        model: info.detailRows
                        delegate: DetailRow {
                            required property var modelData
                            objectName: "detail_" + modelData.label
                            label: modelData.label
                            value: modelData.value
                        }
                    }
                }

                // Reading.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SectionHeading { text: qsTr("Reading") }
                    Repeater {
                        model: info.readingRows
                        delegate: DetailRow {
                            required property var modelData
                            objectName: "reading_" + modelData.label
                            label: modelData.label
                            value: modelData.value
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: info.bookDescription.length > 0
                    spacing: 6
                    SectionHeading { text: qsTr("Description") }
                    TextEdit {
                        objectName: "bookInfoDescription"
                        Layout.fillWidth: true
                        text: info.bookDescription
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: Theme.body
                        color: Theme.text
                        selectionColor: Theme.selection
                        selectedTextColor: Theme.text
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: info.subjectsText.length > 0
                    spacing: 6
                    SectionHeading { text: qsTr("Subjects") }
                    Text {
                        objectName: "bookInfoSubjects"
                        Layout.fillWidth: true
                        text: info.subjectsText
                        font.pixelSize: Theme.caption
                        color: Theme.readable(Theme.blue, Theme.controlBackground)
                        wrapMode: Text.Wrap
                    }
                }

                Text {
                    objectName: "bookInfoSources"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: info.sourcesText
                    font.pixelSize: Theme.caption2
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "bookInfoNothingFound"
                    Layout.fillWidth: true
                    visible: info.showsNothingFound
                    text: qsTr("No additional metadata found for this book.")
                    font.pixelSize: Theme.caption
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }

                Item { implicitHeight: 4 }
            }
        }
    }
}
