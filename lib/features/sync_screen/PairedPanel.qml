import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// The sync screen's body while paired: the differences waiting for a
// choice, the link with its address, counts and switch, "Đồng bộ ngay" and
// "Hủy ghép đôi".
ColumnLayout {
    id: panel
    objectName: "paired-panel"

    property var controller: null
    property var actions: null

    readonly property var conflicts: controller ? controller.conflicts || [] : []
    readonly property var choices: controller ? controller.choices || ({}) : ({})
    readonly property bool busy: controller ? controller.busy : false

    spacing: 14

    function askChoice(item, choice, label) {
        Ui.confirmAction("Khi kết nối, lựa chọn sẽ áp dụng cho cả hai máy. " + item.detail, label + "?",
                         function(confirmed) {
                             if (confirmed && panel)
                                 panel.actions.chooseResolution(item.id, choice)
                         }, "Xác nhận", false)
    }

    function askUnpair() {
        Ui.confirmAction("Mỗi máy giữ dữ liệu hiện có. Các thay đổi chưa gửi sẽ không được chuyển. Nếu muốn ghép lại, "
                         + "hãy hủy ghép trên máy kia rồi tạo mã mới.",
                         "Hủy ghép đôi trên máy này?",
                         function(confirmed) {
                             if (confirmed && panel)
                                 panel.actions.unpair()
                         }, "Hủy ghép đôi", true)
    }

    // Reads the networks afresh, then offers them with the current address chosen.
    function editAddress() {
        actions.readNetworks(function(networks) {
            if (!panel)
                return
            const current = panel.controller.computerAddress || ""
            let index = networks.findIndex(function(entry) { return entry.address === current })
            if (index < 0 && networks.length > 0)
                index = 0
            Ui.openPopup(addressDialog, {
                networks: networks,
                selectedIndex: index,
                callback: function(entry) {
                    if (entry && panel)
                        panel.actions.changeAddress(entry.address, entry.adapter)
                }
            })
        }, function(text) {
            if (panel)
                Ui.showMessage(text)
        })
    }

    Component {
        id: addressDialog
        AddressDialog {}
    }

    NoteBox {
        objectName: "conflicts-note"
        visible: panel.conflicts.length > 0
        Layout.fillWidth: true
        warning: true
        text: "Dữ liệu của công trình có khác biệt đang chờ bạn chọn. Các công trình khác vẫn tiếp tục đồng bộ."
    }

    Repeater {
        model: panel.conflicts
        delegate: ConflictCard {
            required property var modelData
            objectName: "conflict-" + modelData.id
            Layout.fillWidth: true
            item: modelData
            choice: panel.choices[modelData.id] || ""
            onChoose: function(choice, label) { panel.askChoice(modelData, choice, label) }
        }
    }

    Rectangle {
        objectName: "link-card"
        Layout.fillWidth: true
        implicitHeight: linkColumn.implicitHeight + 36
        radius: 20
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: linkColumn
            anchors.fill: parent
            anchors.margins: 18
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                IconTile {
                    icon: "smartphone"
                    size: 44
                    foregroundColor: Theme.blueDark
                    backgroundColor: Theme.blueLight
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DxText {
                        Layout.fillWidth: true
                        text: "Điện thoại Android"
                        textStyle: Theme.heading16
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                    DxText {
                        objectName: "computer-address"
                        Layout.fillWidth: true
                        text: "Máy tính  ·  " + (panel.controller && panel.controller.computerAddress
                                                 ? panel.controller.computerAddress : "Chưa có địa chỉ")
                        textStyle: Theme.body13
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                }
                ToolButton {
                    objectName: "change-address"
                    contentItem: Icon { name: "edit"; size: 22; color: Theme.ink }
                    ToolTip.visible: hovered
                    ToolTip.text: "Đổi địa chỉ máy tính"
                    Accessible.name: "Đổi địa chỉ máy tính"
                    onClicked: panel.editAddress()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }

            DxText {
                objectName: "sync-counts"
                Layout.fillWidth: true
                text: (panel.controller ? panel.controller.sharedSites : 0) + " công trình dùng chung  ·  "
                      + (panel.controller ? panel.controller.pendingChanges : 0) + " thay đổi đang chờ"
                textStyle: Theme.body14
            }
            DxText {
                objectName: "include-new-text"
                Layout.fillWidth: true
                text: panel.controller && panel.controller.includeNew
                      ? "Các công trình mới trên máy này cũng được chia sẻ."
                      : "Công trình tạo sau khi ghép được giữ riêng trên máy này."
                textStyle: Theme.body13
            }

            Switch {
                id: autoSync
                objectName: "auto-sync"
                Layout.fillWidth: true
                text: "Tự động đồng bộ"
                font.pixelSize: Theme.fontSizeLarge
                checked: panel.controller ? panel.controller.enabled : false
                enabled: !panel.busy
                onToggled: {
                    const wanted = checked
                    // The switch keeps showing the controller's state until it changes.
                    checked = Qt.binding(function() { return panel.controller ? panel.controller.enabled : false })
                    panel.actions.setEnabled(wanted)
                }
            }

            NoteBox {
                objectName: "offline-note"
                visible: panel.controller ? !panel.controller.enabled : false
                Layout.fillWidth: true
                text: "Bạn có thể nhập và sửa ngoại tuyến. Khi bật lại, hai máy sẽ đối chiếu các thay đổi."
            }
            NoteBox {
                objectName: "keep-open-note"
                visible: panel.controller ? panel.controller.enabled && !panel.controller.phoneConnected : false
                Layout.fillWidth: true
                text: "Giữ Dorvanex mở hoặc thu nhỏ. Nếu Windows hỏi, chỉ cấp quyền trên mạng riêng đáng tin cậy."
            }
            PrimaryButton {
                objectName: "sync-now"
                visible: panel.controller ? panel.controller.enabled : false
                text: "Đồng bộ ngay"
                icon: "sync"
                enabled: !panel.busy
                onClicked: panel.actions.syncNow()
            }
            ButtonBase {
                id: unpairButton
                objectName: "unpair"
                Layout.alignment: Qt.AlignHCenter
                text: "Hủy ghép đôi"
                contentColor: Theme.danger
                enabled: !panel.busy
                contentItem: IconLabel { control: unpairButton; iconName: "link_off" }
                onClicked: panel.askUnpair()
            }
        }
    }

    DxText {
        objectName: "sync-privacy"
        Layout.fillWidth: true
        Layout.topMargin: 4
        horizontalAlignment: Text.AlignHCenter
        text: "Chỉ trao đổi trực tiếp giữa hai máy qua kết nối mã hóa. Cài đặt thông báo và tệp PDF vẫn nằm riêng trên từng máy."
        textStyle: Theme.body13
    }
}
