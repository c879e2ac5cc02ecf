import QtQuick
import QtQuick.Window
import Pagelark

// A symbol drawn from the app's icon set in any colour, sharp at the screen's pixel ratio.
Image {
    id: root
    property string name
    property color color: Theme.text
    property real size: 13

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * Screen.devicePixelRatio), Math.ceil(size * Screen.devicePixelRatio))
    source: name.length > 0 ? "image://symbol/" + name + "?color=" + encodeURIComponent(color.toString()) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
    cache: true
}
