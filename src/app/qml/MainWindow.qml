import QtQuick
import QtQuick.Controls
import Pagelark

// The main window: the File Access menu and the library browser.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1200
    height: 800
    minimumWidth: 900
    minimumHeight: 700
    title: qsTr("Pagelark")
    color: Theme.window

    menuBar: MenuBar {
        objectName: "menuBar"
        background: Rectangle {
            implicitHeight: 26
            color: Theme.toolbar
        }
        delegate: MenuBarItem {
            id: menuBarItem
            objectName: "menuBarItem:" + text
            contentItem: Text {
                text: menuBarItem.text
                font.pixelSize: Theme.body
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 4
                color: menuBarItem.highlighted ? Theme.hover : "transparent"
            }
        }
        AppMenu {
            title: qsTr("Pagelark")
            delegate: AppMenuItem {}
            Action {
                objectName: "settingsAction"
                text: qsTr("Settings…")
                // Shown here, handled by settingsShortcut so it works from every window.
                property string shortcutId: "settings"
                onTriggered: window.showSettings()
            }
            AppMenuSeparator {}
            Action {
                id: quitAction
                objectName: "quitAction"
                text: qsTr("Quit Pagelark")
                property string shortcutId: "quit"
                onTriggered: Qt.quit()
            }
        }
        AppMenu {
            title: qsTr("File Access")
            delegate: AppMenuItem {}
            Action {
                objectName: "chooseFolderAction"
                text: qsTr("Choose Books Data Folder…")
                // Handled by chooseFolderShortcut, like the settings command.
                property string shortcutId: "chooseFolder"
                onTriggered: content.chooseDataFolder(null)
            }
            AppMenuSeparator {}
            Action {
                objectName: "syncToFolderAction"
                text: qsTr("Sync to Folder…")
                onTriggered: content.syncToFolder()
            }
        }
        AppMenu {
            title: qsTr("Help")
            delegate: AppMenuItem {}
            Action {
                objectName: "helpAction"
                text: qsTr("Pagelark Help")
                property string shortcutId: "help"
                onTriggered: helpCommands.open()
            }
        }
    }

    HelpCommands {
        id: helpCommands
        objectName: "helpCommands"
    }

    // Application-wide, so help, settings and the folder chooser open from the settings and help
    // windows too.
    Shortcut {
        objectName: "helpShortcut"
        sequences: Shortcuts.keys("help")
        context: Qt.ApplicationShortcut
        onActivated: helpCommands.open()
    }
    Shortcut {
        objectName: "settingsShortcut"
        sequences: Shortcuts.keys("settings")
        context: Qt.ApplicationShortcut
        onActivated: window.showSettings()
    }
    Shortcut {
        objectName: "chooseFolderShortcut"
        sequences: Shortcuts.keys("chooseFolder")
        context: Qt.ApplicationShortcut
        onActivated: content.chooseDataFolder(null)
    }
    Shortcut {
        objectName: "closeShortcut"
        sequences: Shortcuts.keys("close")
        onActivated: window.close()
    }
    Shortcut {
        objectName: "quitShortcut"
        sequences: Shortcuts.keys("quit")
        context: Qt.ApplicationShortcut
        onActivated: quitAction.trigger()
    }
    function showSettings() {
        settingsLoader.active = true
        settingsLoader.item.show()
        settingsLoader.item.raise()
        settingsLoader.item.requestActivate()
    }
    Loader {
        id: settingsLoader
        objectName: "settingsLoader"
        active: false
        sourceComponent: SettingsWindow {
            settings: content.controller.displaySettings
            database: content.controller.libraryStore
            copiedStore: content.controller.copiedMarks
            backupStore: Backup
            metadataCache: MetadataCache
        }
    }

    ContentView {
        id: content
        anchors.fill: parent
    }

    // Preferences that could not be read were kept aside and the defaults are in use: say so.
    ErrorAlert {
        id: preferencesAlert
        objectName: "preferencesAlert"
    }
    Connections {
        target: content.controller.displaySettings
        function onUnreadablePreferencesNoticeChanged() { window.showPreferencesNotice() }
    }
    function showPreferencesNotice() {
        const notice = content.controller.displaySettings ? content.controller.displaySettings.unreadablePreferencesNotice : ""
        if (notice !== "")
            preferencesAlert.show(qsTr("Preferences Reset"), notice)
    }
    Component.onCompleted: showPreferencesNotice()
}
