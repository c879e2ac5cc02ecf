import QtQuick
import Pagelark

// A failure the user caused, with its reason, acknowledged with "OK".
AlertDialog {
    id: alert
    function show(title, message) {
        alert.title = title
        alert.message = message
        open()
    }
}
