import QtQuick
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// The state of sync at a glance: two devices on a white tile, a title and
// one line below it; green while in sync, blue otherwise.
Rectangle {
    id: card
    property bool inSync: false
    property string title
    property string line

    implicitHeight: row.implicitHeight + 36
    radius: 20
    color: inSync ? Theme.successSurface : Theme.blueLight

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14
        IconTile {
            objectName: "sync-status-icon"
            icon: "devices"
            size: 52
            foregroundColor: card.inSync ? Theme.successText : Theme.blueDark
            backgroundColor: Theme.surface
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            DxText {
                objectName: "sync-status-title"
                Layout.fillWidth: true
                text: card.title
                textStyle: Theme.heading16
            }
            DxText {
                objectName: "sync-status-line"
                Layout.fillWidth: true
                text: card.line
                textStyle: Theme.body13
            }
        }
    }
}
