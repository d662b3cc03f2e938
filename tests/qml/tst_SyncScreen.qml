import QtQuick
import QtQuick.Controls
import QtTest
import Dorvanex.Ui
import Dorvanex.App
import Dorvanex.Home
import Dorvanex.SiteForm
import Dorvanex.WorkersTab
import Dorvanex.ImportPanel
import Dorvanex.AttendanceDay
import Dorvanex.MoneyItems
import Dorvanex.Payslips
import Dorvanex.BackupSheet
import Dorvanex.SyncScreen
import Dorvanex.TestSupport

// The sync screen with its paired panel and pairing view. States the real
// controller reaches only with a phone on the network come from a stand-in
// controller; what the screen asks for is recorded, or run for real where
// the case says so. The network list is the test's.
Item {
    id: root
    width: 900
    height: 1600
    visible: true

    MessageBar { id: messageBar }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    FakeSyncController { id: fake }
    FakeSyncActions { id: actions }

    Component {
        id: screenComponent
        SyncScreen {}
    }

    readonly property var conflictA: ({ id: "a", title: "Nhà kho", detail: "Tên công trình khác nhau.",
                                        phoneValue: "Nhà kho A", pcValue: "Nhà kho B", bothAllowed: true })
    readonly property var conflictB: ({ id: "b", title: "An", detail: "Lương ngày khác nhau.",
                                        phoneValue: "300.000", pcValue: "320.000", bothAllowed: false })

    TestCase {
        id: testCase
        name: "SyncScreen"
        when: windowShown

        function init() {
            tryVerify(() => findChild(root, "confirmAccept") === null && findChild(root, "address-dialog") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            root.width = 900
            fake.started = true
            fake.paired = false
            fake.busy = false
            fake.enabled = false
            fake.phoneConnected = false
            fake.inSync = false
            fake.message = ""
            fake.statusText = "Đồng bộ hai chiều"
            fake.lastSuccess = null
            fake.sharedSites = 0
            fake.pendingChanges = 0
            fake.includeNew = false
            fake.conflicts = []
            fake.choices = {}
            fake.computerAddress = ""
            fake.confirmationCode = ""
            fake.phoneSiteCount = 0
            fake.pairingPayload = ""
            fake.pairingAddress = ""
            TestSupport.setNetworksFailing(false)
            TestSupport.setNetworks([{ adapter: "Wi-Fi", address: "192.168.1.20" }])
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            actions.take()
        }

        function cleanup() {
            // The navigator takes no input while a transition runs.
            tryCompare(navigator, "busy", false)
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
        }

        function open(properties) {
            const props = Object.assign({ controller: fake, actions: actions }, properties || {})
            const screen = navigator.push(screenComponent, props, StackView.Immediate)
            verify(screen)
            waitForRendering(screen)
            actions.take()
            return screen
        }

        function pairedState() {
            fake.paired = true
            fake.enabled = true
            fake.statusText = "Chờ điện thoại"
        }

        function confirmDialog(title) {
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null && accept.visible)
            tryVerify(() => findChild(root, "confirmTitle").text === title)
            return accept
        }

        function test_loadingUntilStarted() {
            fake.started = false
            const screen = open()
            verify(findChild(screen, "sync-loading").visible)
            verify(!findChild(screen, "sync-scroll").visible)
            fake.started = true
            verify(!findChild(screen, "sync-loading").visible)
            verify(findChild(screen, "sync-scroll").visible)
            compare(findChild(screen, "sync-title").text, "Đồng bộ hai chiều")
        }

        function test_statusCard_data() {
            return [
                { tag: "not paired", paired: false, title: "Android  ↔  Windows",
                  line: "Sửa trên cả hai máy. Dữ liệu tự cập nhật qua mạng nội bộ.", colour: "#e7f3ff", icon: "#0069ca" },
                { tag: "paired, never synced", paired: true, status: "Chờ điện thoại", title: "Chờ điện thoại",
                  line: "Chưa có lần đồng bộ thành công", colour: "#e7f3ff", icon: "#0069ca" },
                { tag: "paired, in sync", paired: true, inSync: true, status: "Đã đồng bộ", title: "Đã đồng bộ",
                  last: new Date(2026, 1, 3, 8, 5), line: "Gần nhất  08:05  ·  03/02/2026",
                  colour: "#e4f9ef", icon: "#08784a" },
            ]
        }

        function test_statusCard(data) {
            fake.paired = data.paired
            fake.inSync = data.inSync === true
            fake.statusText = data.status || "Đồng bộ hai chiều"
            fake.lastSuccess = data.last || null
            const screen = open()
            const card = findChild(screen, "sync-status-card")
            compare(findChild(card, "sync-status-title").text, data.title)
            compare(findChild(card, "sync-status-line").text, data.line)
            compare(card.color.toString(), data.colour)
            compare(findChild(card, "sync-status-icon").foregroundColor.toString(), data.icon)
            verify(findChild(screen, data.paired ? "paired-panel" : "pairing-view") !== null)
            verify(findChild(screen, data.paired ? "pairing-view" : "paired-panel") === null)
        }

        function test_messageNote() {
            const screen = open()
            const note = findChild(screen, "sync-message")
            verify(!note.visible)
            fake.message = "Mã đã hết hạn. Tạo mã QR mới để tiếp tục."
            verify(note.visible)
            compare(findChild(note, "noteText").text, "Mã đã hết hạn. Tạo mã QR mới để tiếp tục.")
        }

        function test_backRefusedWhileBusy() {
            fake.busy = true
            const screen = open()
            mouseClick(findChild(screen, "sync-back"))
            screen.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            wait(0)
            compare(navigator.depth, 2)
            compare(actions.take(), [])
            fake.busy = false
            mouseClick(findChild(screen, "sync-back"))
            tryCompare(navigator, "depth", 1)
        }

        function test_leavingWhileACodeIsShownEndsTheAttempt() {
            fake.pairingPayload = "DX1|192.168.1.20|123456|" + "t".repeat(96)
            fake.pairingAddress = "192.168.1.20"
            const screen = open()
            verify(findChild(screen, "pair-showing").visible)
            actions.take()
            navigator.pop(null, StackView.Immediate)
            compare(actions.take(), ["cancelPairing"])
        }

        function test_leavingWhilePairedChangesNothing() {
            pairedState()
            open()
            actions.take()
            navigator.pop(null, StackView.Immediate)
            compare(actions.take(), [])
        }

        function test_bodyIsMadeAnewWhenThePairedStateFlips() {
            const screen = open()
            const view = findChild(screen, "pairing-view")
            view.includeNew = false
            fake.paired = true
            tryVerify(() => findChild(screen, "paired-panel") !== null)
            tryVerify(() => findChild(screen, "pairing-view") === null)
            fake.paired = false
            tryVerify(() => findChild(screen, "pairing-view") !== null)
            compare(findChild(screen, "pairing-view").includeNew, true)
        }

        function test_pausedPanel() {
            pairedState()
            fake.enabled = false
            fake.statusText = "Đã tạm dừng"
            const screen = open()
            verify(findChild(screen, "offline-note").visible)
            compare(findChild(findChild(screen, "offline-note"), "noteText").text,
                    "Bạn có thể nhập và sửa ngoại tuyến. Khi bật lại, hai máy sẽ đối chiếu các thay đổi.")
            verify(!findChild(screen, "sync-now").visible)
            verify(!findChild(screen, "keep-open-note").visible)
            verify(!findChild(screen, "auto-sync").checked)
        }

        function test_enabledPanel() {
            pairedState()
            fake.sharedSites = 3
            fake.pendingChanges = 12
            fake.includeNew = true
            fake.computerAddress = "192.168.1.20"
            const screen = open()
            compare(findChild(screen, "sync-counts").text, "3 công trình dùng chung  ·  12 thay đổi đang chờ")
            compare(findChild(screen, "include-new-text").text, "Các công trình mới trên máy này cũng được chia sẻ.")
            compare(findChild(screen, "computer-address").text, "Máy tính  ·  192.168.1.20")
            verify(findChild(screen, "keep-open-note").visible)
            verify(!findChild(screen, "offline-note").visible)
            verify(findChild(screen, "sync-now").visible)
            fake.phoneConnected = true
            verify(!findChild(screen, "keep-open-note").visible)
            fake.includeNew = false
            fake.computerAddress = ""
            compare(findChild(screen, "include-new-text").text, "Công trình tạo sau khi ghép được giữ riêng trên máy này.")
            compare(findChild(screen, "computer-address").text, "Máy tính  ·  Chưa có địa chỉ")
            compare(findChild(screen, "sync-privacy").text,
                    "Chỉ trao đổi trực tiếp giữa hai máy qua kết nối mã hóa. Cài đặt thông báo và tệp PDF vẫn nằm riêng trên từng máy.")
        }

        function test_switchAndButtonsRunTheirActions() {
            pairedState()
            const screen = open()
            const autoSync = findChild(screen, "auto-sync")
            verify(autoSync.checked)
            mouseClick(autoSync)
            compare(actions.take(), ["setEnabled:false"])
            // The switch shows the controller's state, not the press.
            verify(autoSync.checked)
            mouseClick(findChild(findChild(screen, "sync-now"), "primaryButtonControl"))
            compare(actions.take(), ["syncNow"])
            fake.busy = true
            verify(!autoSync.enabled)
            verify(!findChild(findChild(screen, "sync-now"), "primaryButtonControl").enabled)
            verify(!findChild(screen, "unpair").enabled)
            mouseClick(autoSync)
            mouseClick(findChild(screen, "unpair"))
            wait(0)
            compare(actions.take(), [])
            verify(findChild(root, "confirmAccept") === null)
        }

        function test_syncNowMessages() {
            pairedState()
            const screen = open({ actions: actions.real })
            mouseClick(findChild(findChild(screen, "sync-now"), "primaryButtonControl"))
            tryCompare(messageBar, "text", "Đang chờ máy đã ghép kết nối. Dữ liệu vẫn lưu trên máy này.")
        }

        function test_unpairAsksFirst() {
            pairedState()
            const screen = open()
            mouseClick(findChild(screen, "unpair"))
            const accept = confirmDialog("Hủy ghép đôi trên máy này?")
            compare(findChild(root, "confirmText").text,
                    "Mỗi máy giữ dữ liệu hiện có. Các thay đổi chưa gửi sẽ không được chuyển. Nếu muốn ghép lại, hãy hủy ghép trên máy kia rồi tạo mã mới.")
            compare(accept.text, "Hủy ghép đôi")
            compare(accept.fillColor.toString(), "#c13542")
            mouseClick(findChild(root, "confirmCancel"))
            tryVerify(() => findChild(root, "confirmAccept") === null)
            compare(actions.take(), [])
            mouseClick(findChild(screen, "unpair"))
            mouseClick(confirmDialog("Hủy ghép đôi trên máy này?"))
            tryCompare(actions, "calls", ["unpair"])
        }

        function test_conflictCards_data() {
            return [{ tag: "wide", width: 900, columns: 2 }, { tag: "narrow", width: 420, columns: 1 }]
        }

        function test_conflictCards(data) {
            root.width = data.width
            pairedState()
            fake.conflicts = [root.conflictA, root.conflictB]
            fake.choices = { a: "pc" }
            const screen = open()
            waitForItemPolished(findChild(screen, "paired-panel"))
            verify(findChild(screen, "conflicts-note").visible)
            const a = findChild(screen, "conflict-a")
            const b = findChild(screen, "conflict-b")
            verify(a.y < b.y)
            compare(a.width >= 440, data.columns === 2)
            compare(findChild(a, "conflict-options").columns, data.columns)
            const phone = findChild(a, "conflict-phone")
            const pc = findChild(a, "conflict-pc")
            if (data.columns === 2) {
                compare(phone.y, pc.y)
                verify(phone.x < pc.x)
            } else {
                compare(phone.x, pc.x)
                verify(phone.y < pc.y)
            }
            compare(findChild(a, "conflict-title").text, "Nhà kho")
            compare(findChild(a, "conflict-detail").text, "Tên công trình khác nhau.")
            compare(findChild(phone, "tileValue").text, "Nhà kho A")
            compare(findChild(pc, "tileValue").text, "Nhà kho B")
            compare(pc.color.toString(), "#e4f9ef")
            compare(findChild(pc, "tileMark").name, "check_circle")
            compare(findChild(pc, "tileMark").color.toString(), "#08784a")
            compare(phone.color.toString(), "#e7f3ff")
            compare(findChild(phone, "tileMark").name, "radio_button_unchecked")
            compare(findChild(phone, "tileMark").color.toString(), "#0069ca")
            verify(findChild(a, "conflict-chosen").visible)
            compare(findChild(a, "conflict-chosen").text, "Đã chọn, chờ hai máy xác nhận.")
            verify(findChild(a, "conflict-both").visible)
            compare(findChild(findChild(a, "conflict-both"), "buttonIcon").name, "content_copy")
            verify(!findChild(b, "conflict-both").visible)
            verify(!findChild(b, "conflict-chosen").visible)
            fake.choices = { a: "both" }
            compare(findChild(findChild(a, "conflict-both"), "buttonIcon").name, "check")
            compare(pc.color.toString(), "#e7f3ff")
        }

        function test_choosingAsksWithTheDetail_data() {
            return [{ tag: "Android", key: "conflict-phone", choice: "phone", title: "Dùng bản Android?" },
                    { tag: "Windows", key: "conflict-pc", choice: "pc", title: "Dùng bản Windows?" },
                    { tag: "both", key: "conflict-both", choice: "both", title: "Giữ cả hai công trình?" }]
        }

        function test_choosingAsksWithTheDetail(data) {
            pairedState()
            fake.conflicts = [root.conflictA]
            const screen = open()
            mouseClick(findChild(findChild(screen, "conflict-a"), data.key))
            const accept = confirmDialog(data.title)
            compare(findChild(root, "confirmText").text,
                    "Khi kết nối, lựa chọn sẽ áp dụng cho cả hai máy. Tên công trình khác nhau.")
            compare(accept.text, "Xác nhận")
            compare(accept.fillColor.toString(), "#0084ff")
            mouseClick(accept)
            tryCompare(actions, "calls", ["chooseResolution:a|" + data.choice])
        }

        function openAddressDialog(screen) {
            mouseClick(findChild(screen, "change-address"))
            let dialog = null
            tryVerify(() => (dialog = findChild(root, "address-dialog")) !== null && dialog.opened)
            return dialog
        }

        function test_addressDialogWithoutNetworks() {
            pairedState()
            TestSupport.setNetworks([{ adapter: "lo", address: "127.0.0.1" }, { adapter: "Wi-Fi", address: "8.8.4.4" }])
            const screen = open()
            const dialog = openAddressDialog(screen)
            compare(findChild(dialog, "address-dialog-title").text, "Chọn mạng riêng")
            verify(findChild(dialog, "network-empty").visible)
            compare(findChild(dialog, "network-empty").text, "Chưa thấy địa chỉ mạng nội bộ. Kiểm tra Wi\u2011Fi hoặc dây mạng.")
            verify(!findChild(dialog, "network-choice").visible)
            verify(!findChild(dialog, "address-update").enabled)
            mouseClick(findChild(dialog, "address-cancel"))
            tryVerify(() => findChild(root, "address-dialog") === null)
            compare(actions.take(), [])
        }

        function test_addressDialogUpdates() {
            pairedState()
            fake.computerAddress = "10.0.0.7"
            TestSupport.setNetworks([{ adapter: "Ethernet", address: "192.168.1.20" },
                                     { adapter: "Wi-Fi", address: "10.0.0.7" }])
            const screen = open()
            let dialog = openAddressDialog(screen)
            const row = findChild(dialog, "address-network-row")
            compare(row.width, 370)
            const choice = findChild(dialog, "network-choice")
            compare(choice.currentIndex, 1)
            compare(choice.displayText, "10.0.0.7  ·  Wi-Fi")
            compare(findChild(dialog, "network-refresh").ToolTip.text, "Tìm lại mạng")
            choice.popup.open()
            tryVerify(() => choice.popup.opened)
            mouseClick(findChild(choice.popup.contentItem, "network-option-0"))
            tryVerify(() => !choice.popup.visible)
            compare(choice.currentIndex, 0)
            mouseClick(findChild(dialog, "address-update"))
            tryVerify(() => findChild(root, "address-dialog") === null)
            compare(actions.take(), ["changeAddress:192.168.1.20|Ethernet"])

            // Refreshing closes without a change; the next opening reads the list afresh.
            fake.computerAddress = "172.31.0.9"
            dialog = openAddressDialog(screen)
            compare(findChild(dialog, "network-choice").currentIndex, 0)
            mouseClick(findChild(dialog, "network-refresh"))
            tryVerify(() => findChild(root, "address-dialog") === null)
            TestSupport.setNetworks([{ adapter: "Wi-Fi", address: "10.0.0.7" }, { adapter: "USB", address: "172.31.0.9" }])
            dialog = openAddressDialog(screen)
            compare(findChild(dialog, "network-choice").currentIndex, 1)
            mouseClick(findChild(dialog, "address-cancel"))
            tryVerify(() => findChild(root, "address-dialog") === null)
            compare(actions.take(), [])
        }

        function test_addressRefusedByTheController() {
            // The real controller has no link here, so the address cannot change.
            pairedState()
            const screen = open({ actions: actions.real })
            const dialog = openAddressDialog(screen)
            mouseClick(findChild(dialog, "address-update"))
            tryCompare(messageBar, "text", "Cần địa chỉ IPv4 nội bộ hợp lệ của máy tính.")
        }

        function test_unreadableNetworksInTheAddressDialog() {
            pairedState()
            TestSupport.setNetworksFailing(true)
            const screen = open()
            mouseClick(findChild(screen, "change-address"))
            tryVerify(() => messageBar.text !== "")
            verify(findChild(root, "address-dialog") === null)
        }

        // Pairing view.

        function selectedNetwork(screen) {
            const choice = findChild(screen, "network-choice")
            return choice.currentIndex < 0 ? "" : choice.displayText
        }

        function test_preselectedNetwork_data() {
            return [
                { tag: "virtual adapters skipped", networks: [
                    { adapter: "vEthernet (WSL)", address: "172.20.0.1" },
                    { adapter: "VirtualBox Host-Only Network", address: "192.168.56.1" },
                    { adapter: "VMware Network Adapter VMnet8", address: "192.168.153.1" },
                    { adapter: "NordVPN", address: "10.5.0.2" },
                    { adapter: "Wi-Fi", address: "192.168.1.20" }], shown: "192.168.1.20  ·  Wi-Fi" },
                { tag: "any mix of cases", networks: [
                    { adapter: "VETHERNET (Default Switch)", address: "172.20.0.1" },
                    { adapter: "my vpn", address: "10.5.0.2" },
                    { adapter: "Ethernet", address: "10.0.0.3" }], shown: "10.0.0.3  ·  Ethernet" },
                { tag: "alone", networks: [{ adapter: "vEthernet (WSL)", address: "172.20.0.1" }],
                  shown: "172.20.0.1  ·  vEthernet (WSL)" },
                { tag: "only virtual", networks: [{ adapter: "VMware VMnet1", address: "192.168.10.1" },
                                                  { adapter: "VirtualBox", address: "192.168.56.1" }],
                  shown: "192.168.10.1  ·  VMware VMnet1" },
                { tag: "public addresses left out", networks: [{ adapter: "Ethernet", address: "8.8.8.8" },
                                                               { adapter: "VPN", address: "10.8.0.2" }],
                  shown: "10.8.0.2  ·  VPN" },
            ]
        }

        function test_preselectedNetwork(data) {
            TestSupport.setNetworks(data.networks)
            const screen = open()
            tryCompare(findChild(screen, "network-choice"), "displayText", data.shown)
        }

        function test_refreshKeepsTheChosenNetwork() {
            TestSupport.setNetworks([{ adapter: "Wi-Fi", address: "192.168.1.20" },
                                     { adapter: "Ethernet", address: "10.0.0.3" }])
            const screen = open()
            const choice = findChild(screen, "network-choice")
            tryCompare(choice, "currentIndex", 0)
            choice.popup.open()
            tryVerify(() => choice.popup.opened)
            mouseClick(findChild(choice.popup.contentItem, "network-option-1"))
            tryVerify(() => !choice.popup.visible)
            compare(choice.displayText, "10.0.0.3  ·  Ethernet")
            TestSupport.setNetworks([{ adapter: "VPN", address: "10.8.0.2" }, { adapter: "Wi-Fi", address: "192.168.1.20" },
                                     { adapter: "Ethernet", address: "10.0.0.3" }])
            mouseClick(findChild(screen, "network-refresh"))
            tryCompare(choice, "displayText", "10.0.0.3  ·  Ethernet")
            compare(choice.currentIndex, 2)
        }

        function test_noNetwork() {
            TestSupport.setNetworks([])
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            tryCompare(AppContext.sites, "count", 1)
            const screen = open()
            const empty = findChild(screen, "network-empty")
            tryVerify(() => empty.visible)
            compare(empty.text, "Chưa thấy địa chỉ mạng nội bộ. Kiểm tra Wi\u2011Fi hoặc dây mạng.")
            verify(!findChild(findChild(screen, "pair-make-code"), "primaryButtonControl").enabled)
            TestSupport.setNetworks([{ adapter: "Wi-Fi", address: "192.168.1.20" }])
            mouseClick(findChild(screen, "network-refresh"))
            tryVerify(() => findChild(findChild(screen, "pair-make-code"), "primaryButtonControl").enabled)
        }

        function test_unreadableNetworks() {
            const screen = open()
            tryCompare(findChild(screen, "network-choice"), "currentIndex", 0)
            TestSupport.setNetworksFailing(true)
            mouseClick(findChild(screen, "network-refresh"))
            tryCompare(messageBar, "text", "Chưa đọc được mạng. Hãy kết nối Wi\u2011Fi rồi thử lại.")
            // The earlier list stays.
            compare(findChild(screen, "network-choice").displayText, "192.168.1.20  ·  Wi-Fi")
        }

        function seedSites() {
            TestSupport.exec("INSERT INTO projects (id, name, location, status) VALUES "
                             + "(1, 'Nhà kho', 'Thủ Đức', 'ACTIVE'), (2, 'Trường học', NULL, 'COMPLETED'), "
                             + "(3, 'Chợ mới', NULL, 'PREPARING')")
            tryCompare(AppContext.sites, "count", 3)
        }

        function makeCode(screen) {
            const button = findChild(findChild(screen, "pair-make-code"), "primaryButtonControl")
            tryVerify(() => button.enabled)
            mouseClick(button)
            const calls = actions.take()
            compare(calls.length, 1)
            return calls[0]
        }

        function test_completedSiteSharedOnlyWhenTicked() {
            seedSites()
            const screen = open()
            compare(findChild(screen, "pair-sites-title").text, "Chia sẻ 2/3 công trình")
            compare(makeCode(screen), "makePairingCode:192.168.1.20|Wi-Fi|1,3|true")

            mouseClick(findChild(screen, "pair-sites-header"))
            let completed = null
            tryVerify(() => (completed = findChild(screen, "pair-site-2")) !== null)
            verify(!completed.checked)
            verify(findChild(screen, "pair-site-1").checked)
            waitForItemPolished(findChild(screen, "pair-sites"))
            waitForRendering(screen)
            mouseClick(completed)
            verify(completed.checked)
            compare(findChild(screen, "pair-sites-title").text, "Chia sẻ 3/3 công trình")
            mouseClick(findChild(screen, "pair-site-1"))
            verify(!findChild(screen, "pair-site-1").checked)
            compare(findChild(screen, "pair-sites-title").text, "Chia sẻ 2/3 công trình")
            mouseClick(findChild(screen, "pair-include-new"))
            compare(makeCode(screen), "makePairingCode:192.168.1.20|Wi-Fi|2,3|false")
        }

        function test_sitesStates() {
            const screen = open()
            const none = findChild(screen, "pair-no-sites")
            tryVerify(() => none.visible)
            compare(none.text, "Máy này chưa có công trình. Bạn vẫn có thể nhận dữ liệu từ máy kia.")
            verify(!findChild(screen, "pair-sites").visible)
            compare(makeCode(screen), "makePairingCode:192.168.1.20|Wi-Fi||true")
        }

        function test_busyWhilePreparing() {
            const screen = open()
            verify(findChild(screen, "pair-make-code").visible)
            verify(!findChild(screen, "pair-busy").visible)
            fake.busy = true
            verify(!findChild(screen, "pair-make-code").visible)
            verify(findChild(screen, "pair-busy").visible)
        }

        function test_showingTheCode() {
            seedSites()
            const payload = "DX1|192.168.1.20|123456|" + "t".repeat(96)
            fake.pairingPayload = payload
            fake.pairingAddress = "192.168.1.20"
            const screen = open({ actions: actions.real })
            verify(findChild(screen, "pair-showing").visible)
            verify(!findChild(screen, "pair-preparing").visible)
            const qr = findChild(screen, "pair-qr")
            compare(qr.width, 244)
            compare(qr.height, 244)
            compare(qr.payload, payload)
            compare(findChild(screen, "pair-address").text, "192.168.1.20  ·  Mã dùng một lần trong 3 phút")
            compare(findChild(screen, "pair-share-text").text,
                    "Chia sẻ 2 công trình và các công trình tạo sau này. Không gửi mã cho người khác.")
            findChild(screen, "pairing-view").includeNew = false
            compare(findChild(screen, "pair-share-text").text, "Chia sẻ 2 công trình. Không gửi mã cho người khác.")

            TestSupport.setClipboardText("")
            mouseClick(findChild(screen, "pair-copy"))
            compare(TestSupport.clipboardText(), payload)
            tryCompare(messageBar, "text", "Đã sao chép mã ghép đôi. Chỉ dán trên điện thoại của bạn.")
        }

        function test_cancellingTheCode() {
            fake.pairingPayload = "DX1|192.168.1.20|123456|" + "t".repeat(96)
            const screen = open()
            const cancel = findChild(screen, "pair-cancel")
            compare(cancel.text, "Hủy mã")
            fake.busy = true
            verify(!cancel.enabled)
            fake.busy = false
            mouseClick(cancel)
            compare(actions.take(), ["cancelPairing"])
        }

        function test_confirming() {
            seedSites()
            fake.pairingPayload = "DX1|192.168.1.20|123456|" + "t".repeat(96)
            fake.confirmationCode = "042917"
            fake.phoneSiteCount = 4
            const screen = open()
            verify(findChild(screen, "pair-confirming").visible)
            verify(!findChild(screen, "pair-showing").visible)
            const code = findChild(screen, "pair-code")
            compare(code.text, "042917")
            compare(code.font.pixelSize, 32)
            compare(code.font.letterSpacing, 6)
            compare(code.color.toString(), "#0069ca")
            compare(findChild(screen, "pair-confirm-text").text,
                    "Điện thoại chia sẻ 4 công trình. Máy tính chia sẻ 2 công trình. Chỉ xác nhận nếu mã phía trên khớp với điện thoại của bạn.")
            const accept = findChild(findChild(screen, "pair-accept"), "primaryButtonControl")
            mouseClick(accept)
            compare(actions.take(), ["answerConfirmation:true"])
            mouseClick(findChild(screen, "pair-refuse"))
            compare(actions.take(), ["answerConfirmation:false"])
            fake.busy = true
            verify(!accept.enabled)
            // Refused or expired: back to the code while the ticket lasts.
            fake.confirmationCode = ""
            verify(findChild(screen, "pair-showing").visible)
        }
    }
}
