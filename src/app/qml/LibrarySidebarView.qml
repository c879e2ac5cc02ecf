import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The library list: search, genre and sort controls, the rows, the status line.
Item {
    id: root
    // A LibraryListModel.
    property var library
    property alias list: list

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

            AppSearchField {
                id: search
                objectName: "librarySearch"
                Layout.fillWidth: true
                prompt: "Search title or author"
                text: root.library ? root.library.searchText : ""
                onTextChanged: if (root.library && root.library.searchText !== text) root.library.searchText = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                FilterPopup {
                    objectName: "genrePopup"
                    visible: root.library !== undefined && root.library.showsGenreFilter
                    systemImage: "tag"
                    title: "Filter by genre"
                    pickerTitle: "Genre"
                    value: root.library ? root.library.selectedGenre : ""
                    isActive: root.library !== undefined && root.library.genreFilterActive
                    options: root.library ? root.library.availableGenres : []
                    onPicked: (genre) => root.library.selectedGenre = genre
                    Layout.maximumWidth: (root.width - 30) / 2
                }
                Item { Layout.fillWidth: true }
                FilterPopup {
                    objectName: "sortPopup"
                    systemImage: "arrow.up.arrow.down"
                    title: "Sort books"
                    pickerTitle: "Sort by"
                    value: root.library ? root.library.sortOptionName : ""
                    options: {
                        if (!root.library)
                            return []
                        const names = root.library.sortOptionNames
                        const symbols = root.library.sortOptionSymbols
                        return names.map((n, i) => ({ text: n, symbol: symbols[i] }))
                    }
                    onPicked: (name) => root.library.sortOption = root.library.sortOptionNames.indexOf(name)
                }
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
                id: list
                objectName: "bookList"
                anchors.fill: parent
                visible: root.library !== undefined && !root.library.isEmpty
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
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Keys.onUpPressed: {
                    const row = root.library.selectedRow
                    root.library.selectRow(row < 0 ? 0 : Math.max(0, row - 1))
                    list.positionViewAtIndex(root.library.selectedRow, ListView.Contain)
                }
                Keys.onDownPressed: {
                    const row = root.library.selectedRow
                    root.library.selectRow(row < 0 ? 0 : Math.min(list.count - 1, row + 1))
                    list.positionViewAtIndex(root.library.selectedRow, ListView.Contain)
                }

                delegate: BookRow {
                    width: ListView.view.width
                    onClicked: {
                        list.forceActiveFocus()
                        root.library.selectRow(index)
                    }
                }
            }

            EmptyStateView {
                objectName: "libraryEmptyState"
                anchors.fill: parent
                visible: root.library !== undefined && root.library.isEmpty
                icon: root.library ? root.library.emptyStateSymbol : ""
                title: root.library ? root.library.emptyStateTitle : ""
                message: root.library ? root.library.emptyStateMessage : ""
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: theme.separator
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
                Rectangle { implicitWidth: 1; implicitHeight: 12; color: theme.separator }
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
