import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// The library list: search, genre and sort controls, the rows, the status line.
Item {
    id: root
    // A LibraryListModel.
    property var library
    // A LibrarySearchModel: the Highlights scope.
    property var librarySearch
    property alias list: list
    property alias searchField: search
    // Books: titles and authors; Highlights: every passage and note. In the picker's order.
    enum SearchScope { Books, Highlights }
    property int scope: LibrarySidebarView.Books
    readonly property bool searchingHighlights: scope === LibrarySidebarView.Highlights
    // A highlight result was chosen (its row in librarySearch).
    signal resultChosen(int row)

    // Ctrl+Shift+F: the Highlights scope with the search field ready to type in.
    function searchHighlights() {
        scope = LibrarySidebarView.Highlights
        search.field.forceActiveFocus()
        search.field.selectAll()
    }
    property alias search: search

    // Selects the book in `row` (clamped to the list) and scrolls it into view.
    function selectBook(row) {
        if (!library || list.count === 0)
            return
        library.selectRow(Math.max(0, Math.min(list.count - 1, row)))
        list.positionViewAtIndex(library.selectedRow, ListView.Contain)
    }
    // How many rows a page key moves: the rows in view, less one so one stays in sight.
    function pageRows() {
        let shown = 0
        for (let y = list.contentY; y < list.contentY + list.height; y += 8) {
            const i = list.indexAt(list.width / 2, y)
            if (i >= 0 && i !== list.lastCounted) {
                list.lastCounted = i
                ++shown
            }
        }
        list.lastCounted = -1
        return Math.max(1, shown - 1)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 2
            Layout.bottomMargin: 10
            spacing: 8

            SegmentedControl {
                objectName: "searchScope"
                Layout.fillWidth: true
                options: [qsTr("Books"), qsTr("Highlights")]
                currentIndex: root.scope
                help: qsTr("Search book titles and authors, or the text of every highlight and note")
                onActivated: index => root.scope = index
            }
            AppSearchField {
                id: search
                objectName: "librarySearch"
                Layout.fillWidth: true
                prompt: root.searchingHighlights ? qsTr("Search all highlights and notes") : qsTr("Search title or author")
                text: root.searchingHighlights ? (root.librarySearch ? root.librarySearch.query : "")
                                               : (root.library ? root.library.searchText : "")
                onTextChanged: {
                    if (root.searchingHighlights) {
                        if (root.librarySearch && root.librarySearch.query !== text)
                            root.librarySearch.query = text
                    } else if (root.library && root.library.searchText !== text) {
                        root.library.searchText = text
                    }
                }
            }
            Text {
                objectName: "highlightSearchSummary"
                visible: root.searchingHighlights && text.length > 0
                text: root.librarySearch ? root.librarySearch.summary : ""
                font.pixelSize: Theme.caption
                color: Theme.secondaryText
            }
            RowLayout {
                visible: !root.searchingHighlights
                Layout.fillWidth: true
                spacing: 6
                FilterPopup {
                    objectName: "genrePopup"
                    visible: root.library !== undefined && root.library.showsGenreFilter
                    systemImage: "tag"
                    title: qsTr("Filter by genre")
                    pickerTitle: qsTr("Genre")
                    value: root.library ? root.library.selectedGenre : ""
                    isActive: root.library !== undefined && root.library.genreFilterActive
                    options: root.library ? root.library.genreOptions : null
                    onPicked: (genre) => root.library.selectedGenre = genre
                    Layout.maximumWidth: (root.width - 30) / 2
                }
                Item { Layout.fillWidth: true }
                FilterPopup {
                    objectName: "sortPopup"
                    systemImage: "arrow.up.arrow.down"
                    title: qsTr("Sort books")
                    pickerTitle: qsTr("Sort by")
                    value: root.library ? root.library.sortOption : Sort.MostRecent
                    options: root.library ? root.library.sortOptions : null
                    onPicked: (v) => root.library.sortOption = v
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: results
                objectName: "highlightResults"
                anchors.fill: parent
                visible: root.searchingHighlights && count > 0
                clip: true
                model: root.searchingHighlights ? root.librarySearch : null
                boundsBehavior: Flickable.StopAtBounds
                topMargin: 6
                bottomMargin: 6
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                section.property: "bookKey"
                section.delegate: Item {
                    required property string section
                    width: ListView.view.width
                    height: sectionText.implicitHeight + 12
                    Text {
                        id: sectionText
                        objectName: "resultBookHeader"
                        x: 12
                        width: parent.width - 24
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 3
                        // The key is "<place>\t<asset ID>"; the title comes from the group's first row.
                        text: root.librarySearch ? root.librarySearch.titleOfGroup(parent.section) : ""
                        elide: Text.ElideRight
                        font.pixelSize: Theme.caption
                        font.weight: Font.DemiBold
                        color: Theme.secondaryText
                    }
                }
                delegate: ItemDelegate {
                    id: resultRow
                    required property int index
                    required property string selectedText
                    required property string note
                    required property string chapter
                    required property string typeName
                    objectName: "highlightResult" + index
                    width: ListView.view.width
                    padding: 8
                    leftPadding: 12
                    rightPadding: 12
                    contentItem: ColumnLayout {
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: resultRow.selectedText.length > 0 ? resultRow.selectedText : resultRow.note
                            maximumLineCount: 3
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            font.pixelSize: Theme.body
                            color: Theme.text
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: [resultRow.typeName, resultRow.chapter].filter(t => t.length > 0).join(" · ")
                                  + (resultRow.selectedText.length > 0 && resultRow.note.length > 0
                                     ? " · " + qsTr("Note: %1").arg(resultRow.note) : "")
                            elide: Text.ElideRight
                            font.pixelSize: Theme.caption
                            color: Theme.secondaryText
                        }
                    }
                    onClicked: root.resultChosen(index)
                }
            }

            EmptyStateView {
                objectName: "highlightSearchEmptyState"
                anchors.fill: parent
                visible: root.searchingHighlights && results.count === 0
                icon: "magnifyingglass"
                title: root.librarySearch ? root.librarySearch.emptyStateTitle : ""
                message: root.librarySearch ? root.librarySearch.emptyStateMessage : ""
            }

            ListView {
                id: list
                objectName: "bookList"
                anchors.fill: parent
                visible: !root.searchingHighlights && root.library !== undefined && !root.library.isEmpty
                clip: true
                model: root.library
                currentIndex: root.library ? root.library.selectedRow : -1
                highlightFollowsCurrentItem: false
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                topMargin: 6
                bottomMargin: 6
                reuseItems: true
                focus: true
                activeFocusOnTab: true
                property int lastCounted: -1
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Library")
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Keys.onPressed: (event) => {
                    const row = root.library.selectedRow
                    switch (event.key) {
                    case Qt.Key_Up: root.selectBook(row < 0 ? 0 : row - 1); break
                    case Qt.Key_Down: root.selectBook(row < 0 ? 0 : row + 1); break
                    case Qt.Key_Home: root.selectBook(0); break
                    case Qt.Key_End: root.selectBook(list.count - 1); break
                    case Qt.Key_PageUp: root.selectBook(row < 0 ? 0 : row - root.pageRows()); break
                    case Qt.Key_PageDown: root.selectBook(row < 0 ? 0 : row + root.pageRows()); break
                    default: return
                    }
                    event.accepted = true
                }

                // The keyboard is in the list: a ring around it.
                property bool focusedByMouse: true
                onActiveFocusChanged: if (!activeFocus) focusedByMouse = false
                FocusRing {
                    objectName: "bookListFocusRing"
                    shown: list.activeFocus && !list.focusedByMouse
                    spread: -2
                    radius: 6
                }

                delegate: BookRow {
                    width: ListView.view.width
                    onClicked: {
                        list.focusedByMouse = true
                        list.forceActiveFocus(Qt.MouseFocusReason)
                        root.library.selectRow(index)
                    }
                }
            }

            EmptyStateView {
                objectName: "libraryEmptyState"
                anchors.fill: parent
                visible: !root.searchingHighlights && root.library !== undefined && root.library.isEmpty
                icon: root.library ? root.library.emptyStateSymbol : ""
                title: root.library ? root.library.emptyStateTitle : ""
                message: root.library ? root.library.emptyStateMessage : ""
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        ColumnLayout {
            objectName: "libraryStatus"
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 10
            spacing: 4

            RowLayout {
                spacing: 8
                MetricLabel {
                    objectName: "bookCountMetric"
                    count: root.library ? root.library.bookCount : 0
                    label: root.library ? root.library.bookCountLabel : ""
                }
                Rectangle { implicitWidth: 1; implicitHeight: 12; color: Theme.separator }
                MetricLabel {
                    objectName: "annotationCountMetric"
                    count: root.library ? root.library.annotationCount : 0
                    label: root.library ? root.library.annotationCountLabel : ""
                }
            }
            StatusLine {
                objectName: "backupNotice"
                maximumTextWidth: root.width - 50
                visible: text.length > 0
                symbol: root.library ? root.library.backupNoticeSymbol : ""
                text: root.library ? root.library.backupNoticeText : ""
            }
            StatusLine {
                objectName: "missingDataNotice"
                maximumTextWidth: root.width - 50
                visible: text.length > 0
                symbol: root.library ? root.library.missingDataSymbol : ""
                text: root.library ? root.library.missingDataText : ""
                help: root.library ? root.library.missingDataHelp : ""
            }
        }
    }
}
