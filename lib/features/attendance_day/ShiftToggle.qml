import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.AttendanceDay

// One shift of one worker's day: blue with a check mark when worked, light
// grey when not; the change fades over 200 ms.
AbstractButton {
    id: toggle

    property string label
    property string workerName
    property bool on: false

    checkable: false
    checked: on
    implicitHeight: 46
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.minimumHeight: 46
    focusPolicy: Qt.StrongFocus

    // A checkable button: announced as a toggle button with its state.
    Accessible.role: Accessible.Button
    Accessible.name: label + ", " + workerName
    Accessible.checkable: true
    Accessible.checked: on

    background: Rectangle {
        radius: 14
        color: toggle.on ? Theme.accent : Theme.neutralSurface
        border.width: toggle.visualFocus ? 2 : 0
        border.color: Theme.blueDark
        Behavior on color { ColorAnimation { duration: 200 } }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.pressOverlay
            opacity: toggle.down ? 0.08 : toggle.hovered ? 0.04 : 0
        }
    }

    contentItem: Item {
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 18
                color: Theme.textOnAccent
                visible: opacity > 0
                opacity: toggle.on ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: toggle.label
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBody
                font.bold: true
                color: toggle.on ? Theme.textOnAccent : Theme.muted
                Behavior on color { ColorAnimation { duration: 200 } }
            }
        }
    }
}
