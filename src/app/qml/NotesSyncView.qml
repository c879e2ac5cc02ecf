import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pagelark

// "Sync to Folder": the notes folder, the running sync's progress, then what it did and every
// book it could not sync.
Sheet {
    id: sheet
    objectName: "notesSyncView"
    property var sync: null
    // Asks for another folder (the sheet stays open and shows that sync).
    signal chooseFolder()

    width: 520
    height: 380

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.topMargin: 20
            Layout.leftMargin: 20
            text: qsTr("Sync to Folder")
            font.pixelSize: 26
            font.weight: Font.Bold
            color: Theme.text
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 6
            Symbol { name: "folder"; size: 14; color: Theme.secondaryText }
            Text {
                objectName: "notesFolderText"
                Layout.fillWidth: true
                text: sheet.sync && sheet.sync.folder.length > 0 ? sheet.sync.folder : qsTr("No folder chosen yet.")
                font.pixelSize: Theme.body
                color: Theme.text
                elide: Text.ElideMiddle
            }
        }

        ColumnLayout {
            objectName: "syncProgress"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: sheet.sync !== null && sheet.sync.running
            spacing: 4
            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: sheet.sync && sheet.sync.total > 0 ? sheet.sync.total : 1
                value: sheet.sync ? sheet.sync.done : 0
            }
            Text {
                objectName: "syncProgressText"
                text: sheet.sync ? qsTr("Syncing %1 of %n books…", "", sheet.sync.total).arg(sheet.sync.done) : ""
                font.pixelSize: Theme.caption
                color: Theme.secondaryText
            }
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: sheet.sync !== null && !sheet.sync.running && sheet.sync.hasResult
            spacing: 6
            Symbol {
                Layout.alignment: Qt.AlignTop
                name: sheet.sync && sheet.sync.succeeded ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                size: 14
                color: sheet.sync && sheet.sync.succeeded ? Theme.green : Theme.orange
            }
            Text {
                objectName: "syncResultText"
                Layout.fillWidth: true
                text: sheet.sync ? sheet.sync.resultMessage : ""
                font.pixelSize: Theme.body
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: failureList.count > 0
            radius: 8
            color: Theme.controlBackground
            border.width: 1
            border.color: Theme.separator
            clip: true
            ListView {
                id: failureList
                objectName: "syncFailureList"
                anchors.fill: parent
                anchors.margins: 8
                spacing: 6
                model: sheet.sync && !sheet.sync.running ? sheet.sync.failures : []
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Text {
                    required property string modelData
                    width: failureList.width
                    text: modelData
                    font.pixelSize: Theme.caption
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
            }
        }
        Item {
            Layout.fillHeight: true
            visible: failureList.count === 0
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            spacing: 8
            Button {
                objectName: "chooseNotesFolderButton"
                text: qsTr("Choose Folder…")
                enabled: sheet.sync !== null && !sheet.sync.running
                onClicked: sheet.chooseFolder()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "stopSyncButton"
                visible: sheet.sync !== null && sheet.sync.running
                text: qsTr("Stop")
                onClicked: sheet.sync.cancel()
            }
            Button {
                objectName: "syncAgainButton"
                visible: sheet.sync !== null && !sheet.sync.running
                text: qsTr("Sync Again")
                enabled: sheet.sync !== null && sheet.sync.folder.length > 0
                onClicked: sheet.sync.syncAgain()
            }
            Button {
                objectName: "doneButton"
                text: qsTr("Done")
                highlighted: true
                onClicked: sheet.close()
            }
        }
    }
}
