import QtQuick
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Home

// The company's figures: active workers, sites marked today, and under a
// rule the estimated wage fund of the month.
Rectangle {
    id: card

    property int workers: 0
    property int sitesMarked: 0
    property int month: 1
    // The fund as money text, or the reason it could not be summed.
    property string fundText
    property bool fundFailed: false

    implicitHeight: column.implicitHeight + 32
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    component Figure: RowLayout {
        id: figure
        property string iconName
        property string value
        property string label
        spacing: 10
        Icon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 3
            name: figure.iconName
            size: 21
            color: Theme.muted
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            DxText {
                objectName: "figure-value"
                Layout.fillWidth: true
                text: figure.value
                textStyle: Theme.heading20
            }
            DxText {
                Layout.fillWidth: true
                text: figure.label
                textStyle: Theme.body13
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Figure {
                objectName: "stat-workers"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                iconName: "groups"
                value: String(card.workers)
                label: "Nhân công"
            }
            Figure {
                objectName: "stat-marked"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                iconName: "checklist"
                value: String(card.sitesMarked)
                label: "Công trình đã chấm hôm nay"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DxText {
                objectName: "fund-label"
                Layout.fillWidth: true
                text: "Quỹ lương ước tính tháng " + card.month
                textStyle: Theme.body13
            }
            DxText {
                objectName: "fund-value"
                Layout.fillWidth: true
                text: card.fundText
                textStyle: card.fundFailed ? Theme.body14 : Theme.heading25
                color: card.fundFailed ? Theme.danger : Theme.payrollTint
            }
        }
    }
}
