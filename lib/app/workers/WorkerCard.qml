import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.App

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
        color: card.hovered ? "#FBFDFF" : "#FFFFFF"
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
                    backgroundColor: "#FDECEE"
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
        ToolButton {
            objectName: "worker-menu-" + card.worker.id
            contentItem: Icon { name: "more_vert"; size: 22; color: Theme.muted }
            ToolTip.visible: hovered
            ToolTip.text: "Tùy chọn " + card.worker.fullName
            Accessible.name: "Tùy chọn " + card.worker.fullName
            onClicked: menu.open()
            Menu {
                id: menu
                onOpened: Ui.routePushed(menu)
                onClosed: Ui.routePopped(menu)
                MenuItem {
                    objectName: "worker-edit"
                    text: "Sửa nhân công"
                    onTriggered: card.editRequested()
                }
                MenuItem {
                    id: removeItem
                    objectName: "worker-remove"
                    text: "Xóa nhân công"
                    contentItem: Text { text: removeItem.text; color: Theme.danger; font.pixelSize: 14; verticalAlignment: Text.AlignVCenter }
                    onTriggered: card.deleteRequested()
                }
            }
        }
    }
}
