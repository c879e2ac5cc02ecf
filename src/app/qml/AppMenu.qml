import QtQuick
import QtQuick.Controls
import Pagelark

// A popup menu in the app's style: rounded, with a hairline border.
Menu {
    id: menu
    padding: 5
    topPadding: 5
    bottomPadding: 5

    // As wide as the widest entry, so no entry or shortcut is cut short.
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    width: Math.max(implicitBackgroundWidth, widestEntry + leftPadding + rightPadding)

    background: Rectangle {
        implicitWidth: 200
        radius: 8
        color: Theme.menuBackground
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.14)
    }
}
