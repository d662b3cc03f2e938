import QtQuick
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.Payslips

// The period's totals over every worker of the summary: four tiles (the net
// pay emphasised) and, under them, the marked days and the bonuses.
Rectangle {
    id: card
    objectName: "pay-summary"

    // { pay, units, advances, netPay, line } as texts.
    property var totals: ({})

    implicitHeight: column.implicitHeight + 32
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        GridLayout {
            Layout.fillWidth: true
            columns: card.width >= 560 ? 4 : 2
            columnSpacing: 10
            rowSpacing: 10

            Tile { key: "pay-total-pay"; label: "Tổng quỹ lương"; value: card.totals.pay || "" }
            Tile { key: "pay-total-units"; label: "Tổng số công"; value: card.totals.units || "" }
            Tile { key: "pay-total-advances"; label: "Tạm ứng"; value: card.totals.advances || "" }
            Tile { key: "pay-total-net"; label: "Thực lĩnh"; value: card.totals.netPay || ""; emphasised: true }
        }

        DxText {
            objectName: "pay-summary-line"
            Layout.fillWidth: true
            text: card.totals.line || ""
            textStyle: Theme.body13
        }
    }

    component Tile: Rectangle {
        id: tile
        property string key
        property string label
        property string value
        property bool emphasised: false

        objectName: key
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tileColumn.implicitHeight + 24
        radius: 14
        color: emphasised ? Theme.blueDark : Theme.blueLight

        ColumnLayout {
            id: tileColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: tile.label
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                color: tile.emphasised ? Theme.mutedTextOnAccent : Theme.muted
                elide: Text.ElideRight
            }
            Text {
                objectName: "tileValue"
                Layout.fillWidth: true
                text: tile.value
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeAmount
                font.bold: true
                color: tile.emphasised ? Theme.surface : Theme.ink
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
            }
        }
    }
}
