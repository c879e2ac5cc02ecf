import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// The help window: the searchable topic list beside the topic it shows.
ApplicationWindow {
    id: window
    objectName: "helpWindow"
    property HelpWindowModel help: HelpWindowModel {}

    title: qsTr("Pagelark Help")
    width: 900
    height: 640
    minimumWidth: 720
    minimumHeight: 520
    color: Theme.window

    onVisibleChanged: if (visible) help.windowShown()
    Component.onCompleted: if (visible) help.windowShown()

    Shortcut {
        sequences: Shortcuts.keys("close")
        onActivated: window.close()
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            implicitWidth: 1
            color: Theme.separator
        }

        Rectangle {
            objectName: "helpSidebar"
            SplitView.minimumWidth: 200
            SplitView.preferredWidth: 236
            SplitView.maximumWidth: 300
            color: Theme.sidebar

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 12
                spacing: 8

                AppSearchField {
                    id: search
                    objectName: "helpSearch"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    prompt: window.help.searchPrompt
                    onTextChanged: window.help.query = text
                }

                ListView {
                    id: topicList
                    objectName: "helpTopicList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: window.help.hasListedTopics
                    clip: true
                    spacing: 1
                    boundsBehavior: Flickable.StopAtBounds
                    model: window.help.listedTopics
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    Accessible.role: Accessible.List
                    Accessible.name: qsTr("Help Topics")
                    // Up and Down choose the topic before or after the one shown.
                    function step(delta) {
                        const topics = window.help.listedTopics
                        let at = topics.findIndex(t => t.id === window.help.shownTopicId)
                        at = Math.max(0, Math.min(topics.length - 1, at + delta))
                        if (topics.length > 0) {
                            window.help.selection = topics[at].id
                            positionViewAtIndex(at, ListView.Contain)
                        }
                    }
                    Keys.onUpPressed: step(-1)
                    Keys.onDownPressed: step(1)
                    delegate: ItemDelegate {
                        id: row
                        objectName: "helpTopicRow_" + modelData.id
                        readonly property bool current: modelData.id === window.help.shownTopicId
                        width: ListView.view.width
                        height: 30
                        leftPadding: 18
                        rightPadding: 18
                        onClicked: window.help.selection = modelData.id
                        focusPolicy: Qt.NoFocus
                        Accessible.name: modelData.title
                        Accessible.selectable: true
                        Accessible.selected: current
                        contentItem: RowLayout {
                            spacing: 8
                            Item {
                                implicitWidth: 18
                                implicitHeight: 16
                                Symbol {
                                    anchors.centerIn: parent
                                    name: modelData.icon
                                    size: 15
                                    color: row.current ? "white" : Theme.accentText
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modelData.title
                                font.pixelSize: Theme.body
                                color: row.current ? "white" : Theme.text
                                elide: Text.ElideRight
                            }
                        }
                        background: Rectangle {
                            x: 8
                            width: row.width - 16
                            height: row.height
                            radius: 6
                            color: row.current ? Theme.accent : (row.hovered ? Theme.hover : "transparent")
                        }
                    }
                }

                Text {
                    objectName: "helpNoTopics"
                    visible: !window.help.hasListedTopics
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    text: window.help.noTopicsText
                    font.pixelSize: Theme.subheadline
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Item {
                    visible: !window.help.hasListedTopics
                    Layout.fillHeight: true
                }
            }
        }

        Item {
            SplitView.fillWidth: true

            HelpTopicView {
                objectName: "helpTopicView"
                anchors.fill: parent
                visible: window.help.hasListedTopics
                topic: window.help.shownTopic
            }

            EmptyStateView {
                objectName: "helpNothingFound"
                anchors.fill: parent
                visible: !window.help.hasListedTopics
                icon: window.help.nothingFoundSymbol
                title: window.help.nothingFoundTitle
                message: window.help.nothingFoundMessage
            }
        }
    }
}
