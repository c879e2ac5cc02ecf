import QtQuick
import QtQuick.Controls

// A popup menu in the app's style: rounded, with a hairline border.
Menu {
    id: menu
    padding: 5
    topPadding: 5
    bottomPadding: 5

    background: Rectangle {
        implicitWidth: 200
        radius: 8
        color: theme.dark ? "#2c2c2e" : "#fbfbfc"
        border.width: 1
        border.color: theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.14)
    }
}
