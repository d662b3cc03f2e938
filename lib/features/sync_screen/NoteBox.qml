import QtQuick
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// A short note in a rounded box: the warning style (information icon, brown
// on light orange) or the plain style (lock icon, grey on light grey).
Rectangle {
    id: note
    property string text
    property bool warning: false
    readonly property color ink: warning ? Theme.warningText : Theme.muted

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: warning ? Theme.warningSurface : Theme.neutralSurface

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10
        Icon {
            Layout.alignment: Qt.AlignTop
            name: note.warning ? "info" : "lock"
            size: 20
            color: note.ink
        }
        DxText {
            objectName: "noteText"
            Layout.fillWidth: true
            text: note.text
            textStyle: Theme.body13
            color: note.ink
        }
    }
}
