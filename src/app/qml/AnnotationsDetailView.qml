import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Pagelark

// The selected book's annotations: identity band, filters, selection and export, the cards.
Item {
    id: root
    objectName: "annotationsDetailView"
    property var controller
    readonly property var pane: controller ? controller.annotations : null
    property alias saveDialog: saveDialog
    property alias errorDialog: errorDialog
    property alias cardList: cardList

    // The export waiting for its destination.
    property int pendingScope: -1
    property int pendingFormat: -1

    // A reload that followed Apple Books' changes resets the list: keep the reader's place.
    property real followedContentY: 0
    Connections {
        target: root.controller ?? null
        ignoreUnknownSignals: true
        function onAboutToFollowChanges() { root.followedContentY = cardList.contentY }
        function onFollowedChanges() {
            cardList.contentY = root.followedContentY
            cardList.returnToBounds()
        }
    }

    // Scrolls the card at `row` into the middle of the list and flashes it.
    function revealCard(row) {
        if (row < 0 || row >= cardList.count)
            return
        cardList.positionViewAtIndex(row, ListView.Center)
        const holder = cardList.itemAtIndex(row)
        if (holder)
            holder.flash()
    }

    function startExport(scope, format) {
        pendingScope = scope
        pendingFormat = format
        saveDialog.selectedFile = FileManager.fileInFolder(saveDialog.currentFolder, controller.suggestedExportName(scope, format))
        saveDialog.nameFilters = [controller.exportFilter(format)]
        saveDialog.defaultSuffix = controller.exportExtension(format)
        saveDialog.open()
    }

    Component { id: exportHeader; MenuSectionHeader {} }
    Component { id: exportSeparator; AppMenuSeparator {} }
    Component {
        id: exportItem
        AppMenuItem {
            property int scope
            property int format
            // Declared here: AppMenuItem's own objectName binding would overwrite a name passed
            // to createObject.
            objectName: "export" + scope + "Format" + format
            onTriggered: root.startExport(scope, format)
        }
    }

    // The menu lists the scopes that apply right now, each with the three formats.
    function buildExportMenu() {
        const menu = exportMenu.menu
        while (menu.count > 0)
            menu.takeItem(0).destroy()
        const sections = pane.exportScopes
        const names = controller.exportFormatNames
        const symbols = controller.exportFormatSymbols
        sections.forEach((section, i) => {
            if (i > 0)
                menu.addItem(exportSeparator.createObject(menu))
            menu.addItem(exportHeader.createObject(menu, { text: section.title, objectName: "exportHeader" + section.scope }))
            names.forEach((name, format) => menu.addItem(exportItem.createObject(menu, {
                text: name, symbol: symbols[format], scope: section.scope, format: format })))
        })
    }

    Connections {
        target: exportMenu.menu
        function onAboutToShow() { root.buildExportMenu() }
    }

    // Writes the pending export where the user chose; a failed write is shown.
    function finishExport(destination) {
        const error = controller.saveExport(pendingScope, pendingFormat, destination)
        if (error.length > 0) {
            errorDialog.reason = error
            errorDialog.open()
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "exportSaveDialog"
        fileMode: FileDialog.SaveFile
        currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
        onAccepted: root.finishExport(selectedFile)
    }

    Dialog {
        id: errorDialog
        objectName: "exportErrorDialog"
        property string reason
        anchors.centerIn: parent
        modal: true
        title: "Export Failed"
        standardButtons: Dialog.Ok
        width: Math.min(440, root.width - 80)
        contentItem: Text {
            text: "The file could not be saved.\n\n" + errorDialog.reason
            wrapMode: Text.Wrap
            color: theme.text
            font.pixelSize: theme.body
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.pane.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Identity band
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 10
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "bookTitle"
                    Layout.fillWidth: true
                    text: root.pane ? root.pane.displayTitle : ""
                    font.pixelSize: settings.bookTitleFontSize + 6
                    font.weight: Font.Bold
                    color: theme.text
                    elide: Text.ElideRight
                }
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Text {
                        objectName: "bookAuthor"
                        text: root.pane ? root.pane.displayAuthor : ""
                        font.pixelSize: settings.bookAuthorFontSize
                        color: theme.secondaryText
                        elide: Text.ElideRight
                        Layout.maximumWidth: root.width * 0.55
                    }
                    Text {
                        visible: root.pane !== null && root.pane.showsGenre
                        text: "·"
                        font.pixelSize: settings.bookAuthorFontSize
                        color: theme.tertiaryText
                    }
                    Text {
                        visible: root.pane !== null && root.pane.showsGenre
                        text: root.pane ? root.pane.genre : ""
                        font.pixelSize: settings.bookAuthorFontSize
                        color: theme.secondaryText
                        elide: Text.ElideRight
                    }
                }
                RowLayout {
                    objectName: "countsRow"
                    Layout.topMargin: 4
                    spacing: 12
                    MetricLabel {
                        id: highlightsMetric
                        objectName: "highlightsMetric"
                        visible: count >= 1
                        count: root.pane ? root.pane.highlightCount : 0
                        label: "highlights"
                        color: theme.yellow
                        fontSize: settings.bookStatsFontSize + 1
                    }
                    MetricLabel {
                        id: notesWithHighlightMetric
                        objectName: "notesWithHighlightMetric"
                        visible: count >= 1
                        count: root.pane ? root.pane.notesWithHighlightCount : 0
                        label: "highlights with notes"
                        color: theme.blue
                        fontSize: settings.bookStatsFontSize + 1
                    }
                    MetricLabel {
                        id: notesMetric
                        objectName: "notesMetric"
                        visible: count >= 1
                        count: root.pane ? root.pane.noteCount : 0
                        label: "notes"
                        color: theme.green
                        fontSize: settings.bookStatsFontSize + 1
                    }
                    Rectangle {
                        objectName: "wordsDivider"
                        visible: wordsMetric.visible
                            && (highlightsMetric.visible || notesWithHighlightMetric.visible || notesMetric.visible)
                        implicitWidth: 1
                        implicitHeight: 12
                        color: theme.separator
                    }
                    MetricLabel {
                        id: wordsMetric
                        objectName: "wordsMetric"
                        visible: count >= 1
                        count: root.pane ? root.pane.wordTotal : 0
                        label: "words"
                        fontSize: settings.bookStatsFontSize + 1
                    }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 6
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 6
                    BusyIndicator {
                        visible: root.pane !== null && root.pane.isRefreshing
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    ToolbarButton {
                        objectName: "refreshBookButton"
                        symbol: "arrow.clockwise"
                        showTitle: false
                        help: "Reload this book's annotations from the database (" + (root.controller ? root.controller.refreshShortcutText : "") + ")"
                        enabled: root.pane !== null && !root.pane.isRefreshing
                        onClicked: root.pane.refresh()
                    }
                    BookInfoButton {
                        source: root.controller ? root.controller.annotations : null
                        settings: root.controller ? root.controller.displaySettings : null
                    }
                    MenuButton {
                        id: exportMenu
                        objectName: "exportMenu"
                        text: "Export"
                        systemImage: "square.and.arrow.up"
                        help: "Save these highlights to a file"
                    }
                }
                StatusLine {
                    objectName: "refreshMessage"
                    Layout.alignment: Qt.AlignRight
                    visible: root.pane !== null && root.pane.refreshMessage.length > 0
                    symbol: "checkmark.circle.fill"
                    text: root.pane ? root.pane.refreshMessage : ""
                    tint: theme.green
                }
            }
        }

        // Filter bar
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            spacing: 6

            AppSearchField {
                objectName: "annotationSearch"
                Layout.fillWidth: true
                Layout.minimumWidth: 140
                prompt: "Search highlights and notes"
                text: root.pane ? root.pane.searchText : ""
                onTextChanged: if (root.pane && root.pane.searchText !== text) root.pane.searchText = text
            }
            FilterPopup {
                objectName: "typePopup"
                visible: root.pane !== null && root.pane.showsTypeFilter
                systemImage: "line.3.horizontal.decrease"
                title: "Filter by type"
                pickerTitle: "Type"
                value: root.pane ? root.pane.selectedAnnotationType : ""
                isActive: value !== "All Types"
                options: root.pane ? root.pane.availableTypes : []
                onPicked: (v) => root.pane.selectedAnnotationType = v
            }
            FilterPopup {
                objectName: "datePopup"
                systemImage: "calendar"
                title: "Filter by date"
                pickerTitle: "Date Range"
                value: root.pane ? root.pane.selectedDateRange : ""
                isActive: value !== "All Time"
                options: root.pane ? root.pane.dateRangeOptions : []
                onPicked: (v) => root.pane.selectedDateRange = v
            }
            FilterPopup {
                objectName: "annotationSortPopup"
                systemImage: "arrow.up.arrow.down"
                title: "Sort annotations"
                pickerTitle: "Sort by"
                value: root.pane ? root.pane.annotationSortName : ""
                options: {
                    if (!root.pane)
                        return []
                    const names = root.pane.sortOptionNames
                    const symbols = root.pane.sortOptionSymbols
                    return names.map((n, i) => ({ text: n, symbol: symbols[i] }))
                }
                onPicked: (name) => root.pane.annotationSort = root.pane.sortOptionNames.indexOf(name)
            }
            MenuButton {
                objectName: "selectMenu"
                text: "Select"
                systemImage: "checkmark.circle"
                help: "Choose which annotations to export"
                AppMenuItem { objectName: "selectAllItem"; text: "Select All"; onTriggered: root.pane.selectAll() }
                AppMenuItem { objectName: "selectNoneItem"; text: "Select None"; onTriggered: root.pane.selectNone() }
                AppMenuSeparator {}
                AppMenuItem { objectName: "selectHighlightsItem"; text: "Select Highlights Only"; onTriggered: root.pane.selectHighlightsOnly() }
                AppMenuItem { objectName: "selectNotesItem"; text: "Select Notes Only"; onTriggered: root.pane.selectNotesOnly() }
            }
            MenuButton {
                objectName: "viewOptionsMenu"
                text: "View Options"
                systemImage: "ellipsis.circle"
                help: "View options"
                AppMenuItem {
                    objectName: "hideCopiedItem"
                    text: "Hide Copied Highlights"
                    checkable: true
                    checked: root.pane !== null && root.pane.hideCopiedHighlights
                    onTriggered: root.pane.hideCopiedHighlights = checked
                    ToolTip.visible: hovered
                    ToolTip.text: "Hide highlights you have already marked as copied"
                    ToolTip.delay: 600
                }
                AppMenuSeparator {}
                AppMenuItem {
                    objectName: "clearCopiedItem"
                    text: "Clear All Copied Marks"
                    symbol: "checkmark.circle.badge.xmark"
                    tint: theme.red
                    onTriggered: copiedStore.clearAll()
                }
            }
        }

        // Filter and selection bars
        RowLayout {
            objectName: "filterBar"
            visible: root.pane !== null && root.pane.filtersActive
            Layout.leftMargin: 20
            Layout.bottomMargin: 6
            spacing: 8
            StatusLine {
                objectName: "showingCaption"
                symbol: "line.3.horizontal.decrease.circle.fill"
                text: root.pane ? root.pane.showingText : ""
            }
            LinkButton {
                objectName: "clearFiltersButton"
                text: "Clear Filters"
                onClicked: root.pane.clearFilters()
            }
        }
        RowLayout {
            objectName: "selectionBar"
            visible: root.pane !== null && root.pane.selectedCount > 0
            Layout.leftMargin: 20
            Layout.bottomMargin: 6
            spacing: 8
            StatusLine {
                objectName: "selectedCaption"
                symbol: "checkmark.circle.fill"
                tint: theme.accent
                text: root.pane ? root.pane.selectionText : ""
            }
            LinkButton {
                objectName: "deselectAllButton"
                text: "Deselect All"
                onClicked: root.pane.deselectAll()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: theme.separator
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: cardList
                objectName: "cardList"
                anchors.fill: parent
                visible: count > 0
                clip: true
                model: root.pane
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 600
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                // Chapter headers: the model gives sections only in reading order.
                section.property: "section"
                section.delegate: Item {
                    required property string section
                    width: ListView.view.width
                    height: section.length > 0 ? sectionTitle.implicitHeight + 10 : 0
                    Text {
                        id: sectionTitle
                        objectName: "chapterHeader"
                        visible: parent.section.length > 0
                        x: 20
                        width: parent.width - 40
                        anchors.bottom: parent.bottom
                        text: parent.section
                        elide: Text.ElideRight
                        font.pixelSize: theme.body
                        font.weight: Font.DemiBold
                        color: theme.text
                    }
                }

                delegate: Item {
                    id: cardHolder
                    required property int index
                    required property var model
                    // How often this card was flashed to point it out (a search result opened).
                    property int flashes: 0
                    function flash() {
                        flashes += 1
                        flashAnimation.restart()
                    }
                    width: ListView.view.width
                    implicitHeight: cardView.implicitHeight
                    height: implicitHeight
                    AnnotationCardView {
                        id: cardView
                        objectName: "card" + cardHolder.index
                        x: 20
                        width: parent.width - 40
                        index: cardHolder.model.number
                        type: cardHolder.model.kind
                        typeName: cardHolder.model.typeName
                        selectedText: cardHolder.model.selectedText || ""
                        note: cardHolder.model.note || ""
                        wordCount: cardHolder.model.wordCount
                        creationDate: cardHolder.model.creationDate
                        colorIndex: cardHolder.model.colorIndex
                        annotationId: cardHolder.model.annotationId
                        annotationUuid: cardHolder.model.uuid || ""
                        isSelected: cardHolder.model.isSelected
                        chapter: cardHolder.model.chapter || ""
                        onToggleSelection: root.pane.toggleSelection(cardHolder.index)
                    }
                    Rectangle {
                        id: flashOverlay
                        x: cardView.x
                        width: cardView.width
                        height: cardView.height
                        radius: 10
                        color: "transparent"
                        border.width: 3
                        border.color: theme.accent
                        opacity: 0
                        SequentialAnimation {
                            id: flashAnimation
                            loops: 2
                            NumberAnimation { target: flashOverlay; property: "opacity"; to: 1; duration: 220 }
                            NumberAnimation { target: flashOverlay; property: "opacity"; to: 0; duration: 420 }
                        }
                    }
                }
            }

            EmptyStateView {
                objectName: "paneEmptyState"
                anchors.fill: parent
                visible: root.pane !== null && root.pane.isEmpty
                icon: root.pane ? root.pane.emptyStateSymbol : ""
                title: root.pane ? root.pane.emptyStateTitle : ""
                message: root.pane ? root.pane.emptyStateMessage : ""
            }
        }
    }
}
