import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvanex.Ui
import Dorvanex.SyncScreen

// The sync screen's body while not paired: choosing the network and the
// sites to share and making the QR code (preparing), the code for the phone
// to scan (showing the code), and comparing the six digits on both machines
// (confirming).
ColumnLayout {
    id: view
    objectName: "pairing-view"

    property var controller: null
    property var actions: null

    // The private networks ([{address, adapter}]) and the chosen one.
    property var networks: []
    property int selectedIndex: -1
    property bool includeNew: true
    // Site id -> true or false, for the sites the user ticked or unticked.
    property var overrides: ({})
    property bool sitesExpanded: false

    readonly property bool busy: controller ? controller.busy : false
    readonly property bool confirming: controller ? (controller.confirmationCode || "") !== "" : false
    readonly property bool showingCode: controller ? (controller.pairingPayload || "") !== "" : false
    readonly property var sites: AppContext.sites
    // Bumped whenever the sites list delivers, so the shared ids follow it.
    property int sitesVersion: 0
    readonly property var sharedIds: {
        sitesVersion
        const ids = []
        for (let row = 0; row < sites.count; ++row) {
            const site = sites.siteAt(row)
            if (isShared(site))
                ids.push(site.id)
        }
        return ids
    }

    function isShared(site) {
        const override = overrides[site.id]
        if (override !== undefined)
            return override
        return site.status !== "COMPLETED"
    }

    function setShared(siteId, shared) {
        const next = Object.assign({}, overrides)
        next[siteId] = shared
        overrides = next
    }

    // Reads the networks; the entry chosen before stays chosen while it is listed.
    function loadNetworks() {
        actions.readNetworks(function(list) {
            if (!view)
                return
            const current = view.selectedIndex >= 0 && view.selectedIndex < view.networks.length
                ? view.networks[view.selectedIndex].address : ""
            view.networks = list
            view.selectedIndex = view.actions.preselectedNetwork(list, current)
        }, function() {
            if (view)
                Ui.showMessage("Chưa đọc được mạng. Hãy kết nối Wi‑Fi rồi thử lại.")
        })
    }

    function makeCode() {
        const network = networks[selectedIndex]
        actions.makePairingCode(network.address, network.adapter, sharedIds, includeNew)
    }

    Component.onCompleted: loadNetworks()

    Connections {
        target: AppContext.sites
        function onListDelivered() { view.sitesVersion++ }
        function onStatusChanged() { view.sitesVersion++ }
    }

    spacing: 14

    // Confirming.
    ColumnLayout {
        objectName: "pair-confirming"
        visible: view.confirming
        Layout.fillWidth: true
        spacing: 14
        DxText {
            Layout.fillWidth: true
            text: "Đối chiếu mã trên hai máy"
            textStyle: Theme.heading20
        }
        Text {
            objectName: "pair-code"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: view.controller ? view.controller.confirmationCode || "" : ""
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeDisplay
            font.weight: Font.Bold
            font.letterSpacing: 6
            color: Theme.blueDark
            textFormat: Text.PlainText
        }
        DxText {
            objectName: "pair-confirm-text"
            Layout.fillWidth: true
            text: "Điện thoại chia sẻ " + (view.controller ? view.controller.phoneSiteCount : 0)
                  + " công trình. Máy tính chia sẻ " + view.sharedIds.length
                  + " công trình. Chỉ xác nhận nếu mã phía trên khớp với điện thoại của bạn."
            textStyle: Theme.body14
        }
        PrimaryButton {
            objectName: "pair-accept"
            text: "Mã khớp, ghép đôi"
            icon: "check"
            enabled: !view.busy
            onClicked: view.actions.answerConfirmation(true)
        }
        OutlinedButton {
            objectName: "pair-refuse"
            Layout.fillWidth: true
            text: "Từ chối"
            onClicked: view.actions.answerConfirmation(false)
        }
    }

    // Showing the code.
    ColumnLayout {
        objectName: "pair-showing"
        visible: !view.confirming && view.showingCode
        Layout.fillWidth: true
        spacing: 14
        DxText {
            Layout.fillWidth: true
            text: "Quét mã bằng điện thoại"
            textStyle: Theme.heading20
        }
        DxText {
            Layout.fillWidth: true
            text: "Trên Android, vào Trang chủ → Đồng bộ hai chiều → Quét mã QR."
            textStyle: Theme.body14
        }
        QrPicture {
            objectName: "pair-qr"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 244
            Layout.preferredHeight: 244
            payload: view.controller ? view.controller.pairingPayload || "" : ""
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width
            implicitWidth: chipText.implicitWidth + 28
            implicitHeight: chipText.implicitHeight + 12
            radius: 16
            color: Theme.blueLight
            DxText {
                id: chipText
                objectName: "pair-address"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, view.width - 28)
                text: (view.controller ? view.controller.pairingAddress || "" : "") + "  ·  Mã dùng một lần trong 3 phút"
                textStyle: Theme.heading14
                color: Theme.blueDark
                horizontalAlignment: Text.AlignHCenter
            }
        }
        DxText {
            objectName: "pair-share-text"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Chia sẻ " + view.sharedIds.length + " công trình"
                  + (view.includeNew ? " và các công trình tạo sau này" : "") + ". Không gửi mã cho người khác."
            textStyle: Theme.body13
        }
        OutlinedButton {
            id: copyButton
            objectName: "pair-copy"
            Layout.fillWidth: true
            text: "Sao chép mã"
            contentItem: IconLabel { control: copyButton; iconName: "content_copy" }
            onClicked: view.actions.copyPairingCode(view.controller.pairingPayload)
        }
        TextButton {
            objectName: "pair-cancel"
            Layout.alignment: Qt.AlignHCenter
            text: "Hủy mã"
            enabled: !view.busy
            onClicked: view.actions.cancelPairing()
        }
    }

    // Preparing.
    ColumnLayout {
        objectName: "pair-preparing"
        visible: !view.confirming && !view.showingCode
        Layout.fillWidth: true
        spacing: 14
        DxText {
            Layout.fillWidth: true
            text: "Ghép điện thoại"
            textStyle: Theme.heading20
        }
        DxText {
            Layout.fillWidth: true
            text: "Dùng mạng riêng mà cả hai máy đều truy cập được. Máy tính có thể cắm dây vào cùng bộ phát Wi‑Fi."
            textStyle: Theme.body14
        }
        NetworkRow {
            objectName: "pair-network-row"
            Layout.fillWidth: true
            networks: view.networks
            selectedIndex: view.selectedIndex
            onChosen: function(index) { view.selectedIndex = index }
            onRefresh: view.loadNetworks()
        }

        ErrorView {
            objectName: "pair-sites-error"
            visible: view.sites.status === LoadStatus.Failed
            Layout.fillWidth: true
            errorText: view.sites.errorText
            onRetry: view.sites.retry()
        }
        LoadingView {
            objectName: "pair-sites-loading"
            visible: view.sites.status === LoadStatus.Loading
            Layout.fillWidth: true
            Layout.preferredHeight: 60
        }
        DxText {
            objectName: "pair-no-sites"
            visible: view.sites.status === LoadStatus.Ready && view.sites.count === 0
            Layout.fillWidth: true
            text: "Máy này chưa có công trình. Bạn vẫn có thể nhận dữ liệu từ máy kia."
            textStyle: Theme.body13
        }
        Rectangle {
            objectName: "pair-sites"
            visible: view.sites.status === LoadStatus.Ready && view.sites.count > 0
            Layout.fillWidth: true
            implicitHeight: sitesColumn.implicitHeight
            radius: 16
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            clip: true

            ColumnLayout {
                id: sitesColumn
                width: parent.width
                spacing: 0
                ItemDelegate {
                    id: sitesHeader
                    objectName: "pair-sites-header"
                    Layout.fillWidth: true
                    onClicked: view.sitesExpanded = !view.sitesExpanded
                    background: Item {}
                    contentItem: RowLayout {
                        spacing: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            DxText {
                                objectName: "pair-sites-title"
                                Layout.fillWidth: true
                                text: "Chia sẻ " + view.sharedIds.length + "/" + view.sites.count + " công trình"
                                textStyle: Theme.heading14
                            }
                            DxText {
                                Layout.fillWidth: true
                                text: "Chạm để chọn công trình trên máy này"
                                textStyle: Theme.body13
                            }
                        }
                        Icon {
                            name: view.sitesExpanded ? "expand_less" : "expand_more"
                            size: 24
                            color: Theme.muted
                        }
                    }
                }
                Repeater {
                    model: view.sitesExpanded ? view.sites : null
                    delegate: CheckBox {
                        id: siteRow
                        required property var siteId
                        required property string name
                        required property var location
                        required property string status
                        objectName: "pair-site-" + siteId
                        text: name
                        Layout.fillWidth: true
                        Layout.leftMargin: 4
                        checked: { view.overrides; return view.isShared({ id: siteId, status: status }) }
                        onToggled: view.setShared(siteId, checked)
                        contentItem: ColumnLayout {
                            spacing: 0
                            DxText {
                                Layout.fillWidth: true
                                leftPadding: siteRow.indicator.width + siteRow.spacing
                                text: siteRow.name
                                textStyle: Theme.body14
                            }
                            DxText {
                                visible: (siteRow.location || "") !== ""
                                Layout.fillWidth: true
                                leftPadding: siteRow.indicator.width + siteRow.spacing
                                text: siteRow.location || ""
                                textStyle: Theme.body13
                            }
                        }
                    }
                }
            }
        }

        Switch {
            objectName: "pair-include-new"
            Layout.fillWidth: true
            text: "Chia sẻ cả công trình tạo sau này"
            font.pixelSize: Theme.fontSizeLarge
            checked: view.includeNew
            onToggled: view.includeNew = checked
        }
        NoteBox {
            Layout.fillWidth: true
            text: "Hai máy đều có thể thêm, sửa và xóa dữ liệu được chia sẻ. Mỗi máy sẽ tự lưu một bản sao trước khi ghép."
        }
        PrimaryButton {
            objectName: "pair-make-code"
            visible: !view.busy
            text: "Tạo mã QR"
            icon: "qr_code_2"
            enabled: view.selectedIndex >= 0 && view.selectedIndex < view.networks.length
                     && view.sites.status === LoadStatus.Ready
            onClicked: view.makeCode()
        }
        LoadingView {
            objectName: "pair-busy"
            visible: view.busy
            Layout.fillWidth: true
            Layout.preferredHeight: 50
        }
    }
}
