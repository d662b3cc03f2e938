import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Payslips

// One worker's payslip line on the payslips tab: the selectable head (check
// box, name, role, units badge), pay, bonuses and advances, and the net pay
// with "Xem PDF", which exports this worker's payslip alone.
Rectangle {
    id: row

    property var workerId
    property string fullName
    property string subtitle
    property string unitsText
    property string payText
    property string bonusesText
    property string advancesText
    property string netPayText
    property bool selected: true
    property bool busy: false

    signal toggled()
    signal pdfRequested()

    objectName: "pay-" + workerId
    implicitHeight: column.implicitHeight + 24
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: row.selected ? Theme.outlineSide : Theme.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        ItemDelegate {
            id: head
            objectName: "pay-toggle-" + row.workerId
            Layout.fillWidth: true
            padding: 0
            onClicked: row.toggled()
            background: Item {}
            contentItem: RowLayout {
                spacing: 8
                CheckBox {
                    objectName: "pay-check-" + row.workerId
                    checkable: false
                    checkState: row.selected ? Qt.Checked : Qt.Unchecked
                    onClicked: row.toggled()
                    Accessible.name: row.fullName
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DxText {
                        objectName: "pay-name"
                        Layout.fillWidth: true
                        text: row.fullName
                        textStyle: Theme.heading16
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    DxText {
                        objectName: "pay-subtitle"
                        Layout.fillWidth: true
                        text: row.subtitle
                        textStyle: Theme.body13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                StatusBadge {
                    objectName: "pay-units"
                    text: row.unitsText
                }
            }
        }

        Line { Layout.leftMargin: 48; label: "Lương công"; value: row.payText; key: "pay-wage" }
        Line { Layout.leftMargin: 48; label: "Thưởng / Phụ cấp"; value: row.bonusesText; key: "pay-bonuses" }
        Line { Layout.leftMargin: 48; label: "Tạm ứng"; value: row.advancesText; key: "pay-advances" }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 48
            implicitHeight: 1
            color: Theme.border
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 48
            spacing: 8
            Text {
                text: "Thực lĩnh"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBody
                font.bold: true
                color: Theme.ink
            }
            Text {
                objectName: "pay-net"
                Layout.fillWidth: true
                text: row.netPayText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeAmount
                font.bold: true
                color: Theme.blueDark
                elide: Text.ElideRight
            }
            TextButton {
                id: pdfButton
                objectName: "pay-pdf-" + row.workerId
                text: "Xem PDF"
                enabled: !row.busy
                onClicked: row.pdfRequested()
                contentItem: Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "picture_as_pdf"
                        size: 20
                        color: pdfButton.shownContentColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pdfButton.text
                        font: pdfButton.font
                        color: pdfButton.shownContentColor
                    }
                }
            }
        }
    }

    component Line: RowLayout {
        id: line
        property string label
        property string value
        property string key
        Layout.fillWidth: true
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: line.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
            color: Theme.muted
        }
        Text {
            objectName: line.key
            text: line.value
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
            font.bold: true
            color: Theme.ink
        }
    }
}
