import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.WorkersTab

// One worker in the workers tab: avatar, name, role and rate, phone, a
// "Đã nghỉ" pill for a worker who left, and the options menu.
ItemDelegate {
    id: card

    property var worker: ({})
    signal editRequested()
    signal deleteRequested()

    objectName: "worker-" + worker.id
    implicitHeight: Math.max(76, content.implicitHeight + 28)
    padding: 14
    onClicked: card.editRequested()

    background: Rectangle {
        radius: 18
        color: card.hovered ? Theme.cardHovered : Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    contentItem: RowLayout {
        id: content
        spacing: 12
        InitialsAvatar {
            workerId: card.worker.id
            fullName: card.worker.fullName
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 8
                DxText {
                    text: card.worker.fullName
                    textStyle: Theme.heading16
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                StatusBadge {
                    visible: !card.worker.isActive
                    text: "Đã nghỉ"
                    backgroundColor: Theme.dangerSurface
                    textColor: Theme.danger
                }
            }
            DxText {
                text: card.worker.role + "  •  " + Format.moneyText(card.worker.dailyRate) + "/công"
                textStyle: Theme.body13
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            DxText {
                visible: !!card.worker.phone
                text: card.worker.phone || ""
                textStyle: Theme.body13
            }
        }
        OptionsMenuButton {
            objectName: "worker-menu-" + card.worker.id
            tooltip: "Tùy chọn " + card.worker.fullName
            options: [
                { value: "edit", label: "Sửa nhân công", key: "worker-edit" },
                { value: "remove", label: "Xóa nhân công", key: "worker-remove", destructive: true }
            ]
            onChosen: function(value) {
                if (value === "edit")
                    card.editRequested()
                else
                    card.deleteRequested()
            }
        }
    }
}
