import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// The preferences window: "Appearance" and "Database" tabs over the shared stores.
ApplicationWindow {
    id: window
    objectName: "settingsWindow"
    property var settings: null
    property var database: null
    property var copiedStore: null
    property var backupStore: null
    property var metadataCache: null
    property alias currentTab: tabs.currentIndex

    title: qsTr("Settings")
    width: 600
    height: 680
    minimumWidth: 580
    minimumHeight: 620
    color: Theme.window

    header: Rectangle {
        implicitHeight: 64
        color: Theme.toolbar
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.separator
        }
        Row {
            id: tabs
            property int currentIndex: 0
            anchors.centerIn: parent
            spacing: 4
            Repeater {
                model: [
                    { name: "appearanceTab", text: qsTr("Appearance"), symbol: "paintbrush" },
                    { name: "databaseTab", text: qsTr("Database"), symbol: "externaldrive" }
                ]
                delegate: TabButton {
                    required property var modelData
                    required property int index
                    readonly property bool current: tabs.currentIndex === index
                    objectName: modelData.name
                    width: 86
                    height: 52
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    text: modelData.text
                    checked: current
                    padding: 0
                    Accessible.name: modelData.text
                    onClicked: tabs.currentIndex = index
                    Keys.onLeftPressed: tabs.currentIndex = Math.max(0, tabs.currentIndex - 1)
                    Keys.onRightPressed: tabs.currentIndex = Math.min(1, tabs.currentIndex + 1)
                    background: Rectangle {
                        radius: 6
                        color: parent.current ? Theme.withOpacity(Theme.text, 0.09) : parent.hovered ? Theme.hover : "transparent"
                    }
                    contentItem: Column {
                        spacing: 3
                        topPadding: 6
                        Symbol {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: modelData.symbol
                            size: 20
                            color: parent.parent.current ? Theme.accentText : Theme.secondaryText
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.text
                            font.pixelSize: Theme.caption
                            color: parent.parent.current ? Theme.accentText : Theme.text
                        }
                    }
                    FocusRing {}
                }
            }
        }
    }

    Shortcut {
        sequences: Shortcuts.keys("close")
        onActivated: window.close()
    }

    StackLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        currentIndex: tabs.currentIndex
        AppearanceSettingsView {
            objectName: "appearanceSettings"
            settings: window.settings
        }
        DatabaseSettingsView {
            objectName: "databaseSettings"
            settings: window.settings
            database: window.database
            copiedStore: window.copiedStore
            backupStore: window.backupStore
            metadataCache: window.metadataCache
        }
    }
}
