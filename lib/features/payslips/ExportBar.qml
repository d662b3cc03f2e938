import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Payslips

// The bar under the payslips list: how many workers are selected, and the
// export of their payslips as one PDF. Below 460 pixels the count breaks
// onto two lines and its text steps down, and again below 350.
BottomActionBar {
    id: bar
    objectName: "pay-export-bar"

    property int selectedCount: 0
    property bool busy: false

    signal exportRequested()

    readonly property bool narrow: width < 460
    readonly property int countSize: width < 350 ? Theme.fontSizeNote : narrow ? Theme.fontSizeBody : Theme.fontSizeHeading

    RowLayout {
        spacing: 12

        Text {
            objectName: "pay-selected-count"
            Layout.fillWidth: true
            text: (bar.narrow ? "Đã chọn\n" : "Đã chọn ") + bar.selectedCount + " người"
            font.family: Theme.fontFamily
            font.pixelSize: bar.countSize
            font.bold: true
            color: Theme.ink
            textFormat: Text.PlainText
        }

        FilledButton {
            id: exportButton
            objectName: "payroll-export-pdf"
            text: bar.busy ? "Đang tạo PDF…" : "Xuất phiếu lương PDF"
            enabled: bar.selectedCount >= 1 && !bar.busy
            leftPadding: bar.width < 350 ? 14 : 20
            rightPadding: leftPadding
            font.pixelSize: bar.width < 350 ? Theme.fontSizeNote : Theme.fontSizeLarge
            onClicked: bar.exportRequested()
            contentItem: Item {
                implicitWidth: lead.width + 9 + label.implicitWidth
                implicitHeight: Math.max(lead.height, label.implicitHeight)
                Item {
                    id: lead
                    width: 21
                    height: 21
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    DownloadFileIcon {
                        objectName: "pay-export-icon"
                        anchors.fill: parent
                        visible: !bar.busy
                        color: exportButton.shownContentColor
                    }
                    ProgressRing {
                        objectName: "pay-export-busy"
                        anchors.centerIn: parent
                        visible: bar.busy
                        size: 18
                        strokeWidth: 2
                        color: exportButton.shownContentColor
                    }
                }
                Text {
                    id: label
                    anchors.left: lead.right
                    anchors.leftMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    text: exportButton.text
                    font: exportButton.font
                    color: exportButton.shownContentColor
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
