import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1200
    height: 800
    minimumWidth: 900
    minimumHeight: 700
    visible: true
    title: "Pagelark"
    color: theme.window

    EmptyStateView {
        anchors.fill: parent
        icon: "book.pages"
        title: "No book selected"
        message: "Choose a book in the library to read its highlights and notes."
    }
}
