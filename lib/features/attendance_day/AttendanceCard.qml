import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.AttendanceDay

// One active worker on the shown day: name and rate, the day's units and
// pay, the three shift toggles and the note row. Read-only while the day is
// being saved.
Rectangle {
    id: card

    property real workerId: 0
    property string fullName
    property string detail
    property bool morning: false
    property bool afternoon: false
    property bool evening: false
    property string note
    property bool anyShift: false
    property string unitsText
    property string payText
    property bool editable: true

    signal shiftToggled(int shift)
    signal noteRequested()

    objectName: "attendance-card-" + workerId
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    implicitHeight: column.implicitHeight + 28

    // A soft shadow under the card.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: parent.radius
        color: Theme.dropShadow
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            InitialsAvatar {
                workerId: card.workerId
                fullName: card.fullName
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                DxText {
                    Layout.fillWidth: true
                    text: card.fullName
                    textStyle: Theme.heading16
                    elide: Text.ElideRight
                }
                DxText {
                    Layout.fillWidth: true
                    text: card.detail
                    textStyle: Theme.body13
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                objectName: "day-pay"
                radius: 12
                color: card.anyShift ? Theme.blueLight : Theme.neutralSurface
                implicitWidth: payColumn.implicitWidth + 20
                implicitHeight: payColumn.implicitHeight + 12
                ColumnLayout {
                    id: payColumn
                    anchors.centerIn: parent
                    spacing: 0
                    Text {
                        objectName: "day-units"
                        Layout.alignment: Qt.AlignRight
                        text: card.unitsText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBody
                        font.bold: true
                        color: card.anyShift ? Theme.blueDark : Theme.muted
                    }
                    Text {
                        objectName: "day-money"
                        Layout.alignment: Qt.AlignRight
                        text: card.payText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSmall
                        color: card.anyShift ? Theme.blueDark : Theme.muted
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["Sáng", "Chiều", "Tối"]
                delegate: ShiftToggle {
                    required property string modelData
                    required property int index
                    objectName: "shift-" + card.workerId + "-" + modelData
                    label: modelData
                    workerName: card.fullName
                    on: index === 0 ? card.morning : index === 1 ? card.afternoon : card.evening
                    onClicked: if (card.editable) card.shiftToggled(index)
                }
            }
        }

        ItemDelegate {
            id: noteRow
            objectName: "note-" + card.workerId
            Layout.fillWidth: true
            implicitHeight: 40
            padding: 6
            leftPadding: 4
            onClicked: if (card.editable) card.noteRequested()
            Accessible.name: card.note.length > 0 ? "Ghi chú: " + card.note : "Thêm ghi chú"
            background: Rectangle {
                radius: 10
                color: noteRow.hovered && card.editable ? Theme.flatHovered : "transparent"
            }
            contentItem: RowLayout {
                spacing: 8
                Icon {
                    name: "sticky_note_2"
                    size: 18
                    color: Theme.muted
                }
                Text {
                    objectName: "note-text"
                    Layout.fillWidth: true
                    text: card.note.length > 0 ? card.note : "Thêm ghi chú"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeBody
                    color: card.note.length > 0 ? Theme.ink : Theme.muted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                StatusBadge {
                    objectName: "absent-chip"
                    visible: !card.anyShift
                    text: "Vắng"
                    backgroundColor: Theme.dangerSurface
                    textColor: Theme.danger
                }
            }
        }
    }
}
