import QtQuick
import QtQuick.Controls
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
    property int pendingScope: ExportScope.All
    property int pendingFormat: ExportFormat.Markdown
    // The card a Shift-click extends the selection from: the one toggled last.
    property int selectionAnchor: -1

    // Gives the keyboard to the pane's search field (Ctrl+F).
    function focusSearch() {
        annotationSearch.field.forceActiveFocus(Qt.ShortcutFocusReason)
        annotationSearch.field.selectAll()
    }

    // A click on a card's selection circle; with Shift, every card from the last one toggled.
    function toggleCard(row) {
        if (Cards.shiftHeld() && selectionAnchor >= 0 && selectionAnchor < cardList.count)
            controller.selectRange(selectionAnchor, row)
        else
            pane.toggleSelection(row)
        selectionAnchor = row
    }

    Connections {
        target: root.pane
        function onListChanged() { root.selectionAnchor = -1 }
        function onBookChanged() { cardList.currentIndex = cardList.count > 0 ? 0 : -1 }
    }

    // The kind chip of every kind and highlight style in the book, built out of sight soon after
    // the book opens: the first sort or search that brings a colour into view then finds its
    // symbol already drawn instead of waiting on the SVG renderer.
    Loader {
        id: chipWarmUp
        visible: false
        active: false
        Timer {
            running: true
            interval: 200
            onTriggered: chipWarmUp.active = true
        }
        sourceComponent: Row {
            Repeater {
                model: root.pane ? root.pane.kindStyles : []
                KindChip {
                    required property var modelData
                    type: modelData.kind
                    cardColor: Theme[Cards.cardColorName(modelData.kind, modelData.colorIndex,
                                                         Settings.useHighlightStyleColors)]
                }
            }
        }
    }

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
        saveDialog.nameFilters = [controller.exportFilter(format)]
        saveDialog.defaultSuffix = controller.exportExtension(format)
        saveDialog.ask(controller.suggestedExportName(scope, format))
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

    // The menu lists the scopes that apply right now, each with every format.
    function buildExportMenu() {
        const menu = exportMenu.menu
        while (menu.count > 0)
            menu.takeItem(0).destroy()
        const formats = controller.exportFormatOptions
        pane.exportScopes.forEach((section, i) => {
            if (i > 0)
                menu.addItem(exportSeparator.createObject(menu))
            menu.addItem(exportHeader.createObject(menu, { text: section.title, objectName: "exportHeader" + section.scope }))
            formats.values.forEach(format => menu.addItem(exportItem.createObject(menu, {
                text: formats.label(format), symbol: formats.symbol(format), scope: section.scope, format: format })))
        })
    }

    Connections {
        target: exportMenu.menu
        function onAboutToShow() { root.buildExportMenu() }
    }

    // Writes the pending export where the user chose (a local path); a failed write is shown.
    function finishExport(path) {
        const error = controller.saveExport(pendingScope, pendingFormat, path)
        if (error.length > 0)
            errorDialog.show(qsTr("Export Failed"), qsTr("The file could not be saved.") + "\n\n" + error)
    }

    SaveFileDialog {
        id: saveDialog
        dialogName: "exportSaveDialog"
        onChosen: (path) => root.finishExport(path)
    }

    ErrorAlert {
        id: errorDialog
        objectName: "exportErrorDialog"
    }

    // The store re-reads the book; the pane follows the store.
    function refreshBook() {
        if (root.pane !== null && root.pane.canRefresh)
            root.controller.libraryStore.refreshBook(root.pane.assetId)
    }

    Shortcut {
        objectName: "refreshBookShortcut"
        sequences: Shortcuts.keys("refreshBook")
        onActivated: root.refreshBook()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Identity band: the title with the book's buttons at its right, then the author and the
        // counts across the whole pane (beside the buttons they pushed the pane past a narrow
        // window's edge).
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 10
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "bookTitle"
                    Layout.fillWidth: true
                    Layout.rightMargin: 6
                    text: root.pane ? root.pane.displayTitle : ""
                    font.pixelSize: Settings.bookTitleFontSize + 6
                    font.weight: Font.Bold
                    color: Theme.text
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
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
                    help: qsTr("Reload this book's annotations from the database (%1)").arg(Shortcuts.text("refreshBook"))
                    text: qsTr("Refresh")
                    enabled: root.pane !== null && !root.pane.isRefreshing
                    onClicked: root.refreshBook()
                }
                BookInfoButton {
                    accessibleName: qsTr("Book Info")
                    source: root.controller ? root.controller.annotations : null
                    settings: root.controller ? root.controller.displaySettings : null
                }
                MenuButton {
                    id: exportMenu
                    objectName: "exportMenu"
                    text: qsTr("Export")
                    systemImage: "square.and.arrow.up"
                    help: qsTr("Save these highlights to a file")
                }
            }
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    objectName: "bookAuthor"
                    text: root.pane ? root.pane.displayAuthor : ""
                    font.pixelSize: Settings.bookAuthorFontSize
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    // A pixel to spare: laid out at exactly its measured width, text can elide.
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                    Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                }
                Text {
                    visible: root.pane !== null && root.pane.showsGenre
                    text: "·"
                    font.pixelSize: Settings.bookAuthorFontSize
                    color: Theme.secondaryText
                    Accessible.ignored: true
                }
                Text {
                    visible: root.pane !== null && root.pane.showsGenre
                    text: root.pane ? root.pane.genre : ""
                    font.pixelSize: Settings.bookAuthorFontSize
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    // A pixel to spare: laid out at exactly its measured width, text can elide.
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                    Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                }
                Item { Layout.fillWidth: true }
                StatusLine {
                    objectName: "refreshMessage"
                    visible: root.pane !== null && root.pane.refreshMessage.length > 0
                    symbol: "checkmark.circle.fill"
                    text: root.pane ? root.pane.refreshMessage : ""
                    tint: Theme.readable(Theme.green, Theme.window)
                }
            }
            // Wraps onto a second line rather than widen the pane.
            Flow {
                objectName: "countsRow"
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 12
                // The pane's figures above zero; the word total follows a divider.
                Repeater {
                    model: root.pane ? root.pane.headerMetrics : []
                    Row {
                        id: metric
                        required property var modelData
                        required property int index
                        spacing: 12
                        Item {
                            objectName: "wordsDivider"
                            visible: metric.modelData.dot === "" && metric.index > 0
                            width: 1
                            height: metricLabel.implicitHeight
                            Rectangle {
                                anchors.centerIn: parent
                                width: 1
                                height: 12
                                color: Theme.separator
                            }
                        }
                        MetricLabel {
                            id: metricLabel
                            objectName: metric.modelData.key + "Metric"
                            count: metric.modelData.count
                            label: metric.modelData.label
                            color: metric.modelData.dot === "" ? undefined
                                : Theme.readable(Theme[metric.modelData.dot], Theme.window, 3)
                            fontSize: Settings.bookStatsFontSize + 1
                        }
                    }
                }
            }
        }

        // Filter bar: one row where there is room for it, else the search field above the
        // filters; in a narrow window Select and View Options show their symbols only.
        GridLayout {
            id: filterBar
            objectName: "filterBarControls"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            // Decided from the pane's width, never the bar's own: the bar is as wide as its widest
            // row needs, so measuring it would keep whatever it decided first.
            readonly property real room: root.width - 36
            readonly property bool oneRow: room >= 220 + columnSpacing + filterRow.fullWidth
            columns: oneRow ? 2 : 1
            columnSpacing: 6
            rowSpacing: 8

            AppSearchField {
                id: annotationSearch
                objectName: "annotationSearch"
                Layout.fillWidth: true
                Layout.minimumWidth: 140
                prompt: qsTr("Search highlights and notes")
                text: root.pane ? root.pane.searchText : ""
                onTextChanged: if (root.pane && root.pane.searchText !== text) root.pane.searchText = text
            }
            RowLayout {
                id: filterRow
                Layout.fillWidth: !filterBar.oneRow
                spacing: 6
                // Every filter with its label shown, as measured by the buttons themselves.
                readonly property real fullWidth: (typePopup.visible ? typePopup.fullWidth + spacing : 0)
                    + datePopup.fullWidth + sortPopup.fullWidth + selectMenu.fullWidth + viewOptionsMenu.fullWidth
                    + 4 * spacing
                readonly property bool compactMenus: filterBar.room < fullWidth

                FilterPopup {
                    id: typePopup
                    objectName: "typePopup"
                    visible: root.pane !== null && root.pane.showsTypeFilter
                    systemImage: "line.3.horizontal.decrease"
                    title: qsTr("Filter by type")
                    pickerTitle: qsTr("Type")
                    value: root.pane ? root.pane.annotationType : Filter.AllTypes
                    isActive: root.pane !== null && root.pane.typeFilterActive
                    options: root.pane ? root.pane.typeOptions : null
                    onPicked: (v) => root.pane.annotationType = v
                }
                FilterPopup {
                    id: datePopup
                    objectName: "datePopup"
                    systemImage: "calendar"
                    title: qsTr("Filter by date")
                    pickerTitle: qsTr("Date Range")
                    value: root.pane ? root.pane.dateRange : Filter.AllTime
                    isActive: root.pane !== null && root.pane.dateFilterActive
                    options: root.pane ? root.pane.dateRangeOptions : null
                    onPicked: (v) => root.pane.dateRange = v
                }
                FilterPopup {
                    id: sortPopup
                    objectName: "annotationSortPopup"
                    systemImage: "arrow.up.arrow.down"
                    title: qsTr("Sort annotations")
                    pickerTitle: qsTr("Sort by")
                    value: root.pane ? root.pane.annotationSort : Sort.DateNewest
                    options: root.pane ? root.pane.sortOptions : null
                    onPicked: (v) => root.pane.annotationSort = v
                }
                MenuButton {
                    id: selectMenu
                    objectName: "selectMenu"
                    text: qsTr("Select")
                    systemImage: "checkmark.circle"
                    help: qsTr("Choose which annotations to export")
                    compact: filterRow.compactMenus
                    AppMenuItem { objectName: "selectAllItem"; text: qsTr("Select All"); onTriggered: root.pane.selectAll() }
                    AppMenuItem { objectName: "selectNoneItem"; text: qsTr("Select None"); onTriggered: root.pane.selectNone() }
                    AppMenuSeparator {}
                    AppMenuItem { objectName: "selectHighlightsItem"; text: qsTr("Select Highlights Only"); onTriggered: root.pane.selectHighlightsOnly() }
                    AppMenuItem { objectName: "selectNotesItem"; text: qsTr("Select Notes Only"); onTriggered: root.pane.selectNotesOnly() }
                }
                MenuButton {
                    id: viewOptionsMenu
                    objectName: "viewOptionsMenu"
                    text: qsTr("View Options")
                    systemImage: "ellipsis.circle"
                    help: qsTr("View options")
                    compact: filterRow.compactMenus
                    AppMenuItem {
                        objectName: "hideCopiedItem"
                        text: qsTr("Hide Copied Highlights")
                        checkable: true
                        checked: root.pane !== null && root.pane.hideCopiedHighlights
                        onTriggered: root.pane.hideCopiedHighlights = checked
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Hide highlights you have already marked as copied")
                        ToolTip.delay: 600
                    }
                    AppMenuItem {
                        objectName: "onlyRemovedItem"
                        visible: root.pane !== null && root.pane.showsRemovedFilter
                        height: visible ? implicitHeight : 0
                        text: qsTr("Removed from Apple Books")
                        symbol: "trash"
                        checkable: true
                        checked: root.pane !== null && root.pane.onlyRemoved
                        onTriggered: root.pane.onlyRemoved = checked
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Show only what the backup keeps and Apple Books no longer has")
                        ToolTip.delay: 600
                    }
                    AppMenuSeparator {}
                    AppMenuItem {
                        objectName: "clearCopiedItem"
                        text: qsTr("Clear All Copied Marks")
                        symbol: "checkmark.circle.badge.xmark"
                        tint: Theme.readable(Theme.red, Theme.menuBackground)
                        onTriggered: CopiedMarks.clearAll()
                    }
                }
                Item { Layout.fillWidth: true; visible: !filterBar.oneRow }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The filter and selection bars lie over the top of the list, which makes room for
            // them with its top margin: a list whose height changed would drop its pool of
            // reusable cards and build new ones when the first key of a search shows the bar.
            Rectangle {
                id: bars
                objectName: "paneBars"
                z: 1
                width: parent.width
                height: barsColumn.implicitHeight
                color: Theme.window
                ColumnLayout {
                    id: barsColumn
                    width: parent.width
                    spacing: 0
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
                            text: qsTr("Clear Filters")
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
                            tint: Theme.accentText
                            text: root.pane ? root.pane.selectionText : ""
                        }
                        LinkButton {
                            objectName: "deselectAllButton"
                            text: qsTr("Deselect All")
                            onClicked: root.pane.deselectAll()
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.separator
                    }
                }
            }

            ListView {
                id: cardList
                objectName: "cardList"
                anchors.fill: parent
                visible: count > 0
                clip: true
                model: root.pane
                spacing: 12
                topMargin: bars.height + 16
                bottomMargin: 16
                // A list at its top when the bars change height stays at its top: the first card is
                // not left under them.
                property real previousTopMargin: topMargin
                onTopMarginChanged: {
                    if (contentY <= -previousTopMargin + 0.5)
                        contentY = -topMargin
                    previousTopMargin = topMargin
                }
                boundsBehavior: Flickable.StopAtBounds
                // No cards kept beyond the view: each would be laid out again on every keystroke
                // in the search and every sort change. Scrolling takes cards from the reuse pool.
                cacheBuffer: 0
                reuseItems: true
                // The current card is the one the keyboard works on; the keys are handled below.
                keyNavigationEnabled: false
                highlightFollowsCurrentItem: false
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Annotations")
                // The bar runs below the filter and selection bars.
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    topPadding: bars.height + 2
                }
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
                        font.pixelSize: Theme.body
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                }

                onCountChanged: if (currentIndex < 0 || currentIndex >= count) currentIndex = count > 0 ? 0 : -1

                // Moves the current card, keeping the keyboard on the same button of the new one.
                function moveCurrent(to) {
                    if (count === 0)
                        return
                    const target = Math.max(0, Math.min(count - 1, to))
                    const card = currentItem ? currentItem.card : null
                    const button = card ? card.focusedButtonName() : "selectButton"
                    const hadKeyboard = card !== null && card.hasKeyboard
                    positionViewAtIndex(target, ListView.Contain)
                    // The keyboard moves first: a button that has it keeps its Tab stop.
                    const next = itemAtIndex(target)
                    if (hadKeyboard && next)
                        next.card.focusButton(button)
                    currentIndex = target
                }
                // The first and last card whose top edge is in view.
                function shownRange() {
                    let first = -1
                    let last = -1
                    for (let y = contentY; y < contentY + height; y += 6) {
                        const i = indexAt(width / 2, y)
                        if (i < 0)
                            continue
                        if (first < 0)
                            first = i
                        last = i
                    }
                    return [first, last]
                }
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Copy)) {
                        if (currentItem)
                            currentItem.card.copy()
                        event.accepted = true
                        return
                    }
                    const range = shownRange()
                    const page = Math.max(1, range[1] - range[0])
                    switch (event.key) {
                    case Qt.Key_Up: moveCurrent(currentIndex - 1); break
                    case Qt.Key_Down: moveCurrent(currentIndex + 1); break
                    case Qt.Key_Home: moveCurrent(0); break
                    case Qt.Key_End: moveCurrent(count - 1); break
                    case Qt.Key_PageUp: moveCurrent(currentIndex - page); break
                    case Qt.Key_PageDown: moveCurrent(currentIndex + page); break
                    default: return
                    }
                    event.accepted = true
                }

                // A focus scope, so that the list making a card current (which gives the delegate
                // the focus) leaves the keyboard on the card's button.
                delegate: FocusScope {
                    id: cardHolder
                    required property int index
                    // The roles the card shows, each its own property: the model's changes reach
                    // them without a script looking each one up on every rebind.
                    required property int number
                    required property int kind
                    required property string typeName
                    required property var selectedText
                    required property var note
                    required property int wordCount
                    required property var creationDate
                    required property var colorIndex
                    required property string annotationId
                    required property var uuid
                    required property bool isCopied
                    required property bool isSelected
                    required property var chapter
                    required property var removedSince
                    // How often this card was flashed to point it out (a search result opened).
                    property int flashes: 0
                    function flash() {
                        flashes += 1
                        flashAnimation.restart()
                    }
                    readonly property alias card: cardView
                    width: ListView.view.width
                    implicitHeight: cardView.implicitHeight
                    height: implicitHeight
                    AnnotationCardView {
                        id: cardView
                        objectName: "card" + cardHolder.index
                        x: 20
                        width: parent.width - 40
                        index: cardHolder.number
                        type: cardHolder.kind
                        typeName: cardHolder.typeName
                        selectedText: cardHolder.selectedText || ""
                        note: cardHolder.note || ""
                        wordCount: cardHolder.wordCount
                        creationDate: cardHolder.creationDate
                        colorIndex: cardHolder.colorIndex
                        annotationId: cardHolder.annotationId
                        annotationUuid: cardHolder.uuid || ""
                        isCopied: cardHolder.isCopied
                        isSelected: cardHolder.isSelected
                        chapter: cardHolder.chapter || ""
                        removedSince: cardHolder.removedSince
                        isCurrent: cardHolder.ListView.isCurrentItem
                        onToggleSelection: {
                            cardList.currentIndex = cardHolder.index
                            root.toggleCard(cardHolder.index)
                        }
                        onUsed: cardList.currentIndex = cardHolder.index
                    }
                    Rectangle {
                        id: flashOverlay
                        x: cardView.x
                        width: cardView.width
                        height: cardView.height
                        radius: 10
                        color: "transparent"
                        border.width: 3
                        border.color: Theme.accent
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
                anchors.topMargin: bars.height
                visible: root.pane !== null && root.pane.isEmpty
                icon: root.pane ? root.pane.emptyStateSymbol : ""
                title: root.pane ? root.pane.emptyStateTitle : ""
                message: root.pane ? root.pane.emptyStateMessage : ""
            }
        }
    }
}
