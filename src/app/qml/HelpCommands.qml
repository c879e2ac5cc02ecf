import QtQuick
import QtQuick.Controls

// The Help menu's command: one help window, made the first time it is asked for and kept.
QtObject {
    id: root
    property var window: null

    readonly property Action action: Action {
        objectName: "helpAction"
        text: "Pagelark Help"
        shortcut: "Ctrl+?"
        onTriggered: root.open()
    }

    readonly property Component windowComponent: Component {
        HelpView {}
    }

    function open() {
        if (!window)
            window = windowComponent.createObject(null)
        window.show()
        window.raise()
        window.requestActivate()
    }
}
