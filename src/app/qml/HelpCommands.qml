import QtQuick
import Pagelark

// What the Help menu's command opens: one help window, made the first time and kept.
QtObject {
    id: root
    property var window: null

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
