import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// "Chọn mạng riêng": the computer's private networks, the current one
// preselected. Answers callback(entry) after "Cập nhật", callback(null) for
// "Hủy", "Tìm lại mạng" and any other way of closing.
DialogBase {
    id: dialog
    objectName: "address-dialog"

    property var networks: []
    property int selectedIndex: -1

    title: "Chọn mạng riêng"
    titleKey: "address-dialog-title"
    // The network row is 370 px wide.
    width: 370 + leftPadding + rightPadding
    topPadding: 8

    contentItem: NetworkRow {
        objectName: "address-network-row"
        networks: dialog.networks
        selectedIndex: dialog.selectedIndex
        onChosen: function(index) { dialog.selectedIndex = index }
        onRefresh: dialog.close()
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "address-cancel"
            text: "Hủy"
            Layout.bottomMargin: 20
            onClicked: dialog.close()
        }
        FilledButton {
            objectName: "address-update"
            text: "Cập nhật"
            enabled: dialog.selectedIndex >= 0 && dialog.selectedIndex < dialog.networks.length
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            onClicked: {
                dialog.answer = dialog.networks[dialog.selectedIndex]
                dialog.close()
            }
        }
    }
}
