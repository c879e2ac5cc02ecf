import QtQuick
import QtQuick.Controls

// The main window: the File Access menu and the library browser.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1200
    height: 800
    minimumWidth: 900
    minimumHeight: 700
    title: "Pagelark"
    color: theme.window

    menuBar: MenuBar {
        objectName: "menuBar"
        Menu {
            title: "File Access"
            Action {
                objectName: "chooseFolderAction"
                text: "Choose Books Data Folder…"
                shortcut: "Shift+Ctrl+,"
                onTriggered: content.chooseDataFolder(null)
            }
        }
    }

    ContentView {
        id: content
        anchors.fill: parent
    }
}
