import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.MoneyItems

// One advance or bonus on the money items screen: the worker, the day and
// kind, the note, the signed amount (red for an advance, green otherwise)
// and the options menu. A press elsewhere on the card edits the item.
ItemDelegate {
    id: card

    property var itemId
    property string workerName
    property string dateText
    property string typeLabel
    property string note
    property string amountText
    property bool advance: false

    signal editRequested()
    signal deleteRequested()

    objectName: "money-item-" + itemId
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    padding: 14
    rightPadding: 6
    onClicked: card.editRequested()

    // A raised white card: a soft shade under a bordered face.
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            radius: 18
            color: Theme.cardShade
        }
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: 1
            radius: 18
            color: card.hovered ? Theme.cardHovered : Theme.surface
            border.width: 1
            border.color: Theme.border
        }
    }

    contentItem: RowLayout {
        id: content
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            DxText {
                objectName: "money-item-worker"
                text: card.workerName
                textStyle: Theme.heading16
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            DxText {
                objectName: "money-item-kind"
                text: card.dateText + " • " + card.typeLabel
                textStyle: Theme.body13
                Layout.fillWidth: true
            }
            DxText {
                objectName: "money-item-note"
                visible: card.note.length > 0
                text: card.note
                textStyle: Theme.body14
                Layout.fillWidth: true
            }
            Text {
                objectName: "money-item-amount"
                Layout.topMargin: 2
                text: card.amountText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeAmount
                font.bold: true
                color: card.advance ? Theme.danger : Theme.successText
            }
        }
        OptionsMenuButton {
            objectName: "money-item-menu-" + card.itemId
            Layout.alignment: Qt.AlignTop
            tooltip: "Tùy chọn khoản tiền"
            options: [
                { value: "edit", label: "Sửa khoản tiền", key: "money-item-edit" },
                { value: "delete", label: "Xóa khoản tiền", key: "money-item-delete", destructive: true }
            ]
            onChosen: function(value) {
                if (value === "edit")
                    card.editRequested()
                else if (value === "delete")
                    card.deleteRequested()
            }
        }
    }
}
