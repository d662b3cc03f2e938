import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Dorvanex.Ui
import Dorvanex.SyncScreen
import Dorvanex.TestSupport
import "../qml"

// The sync screens in the states worth looking at, saved as pictures.
Item {
    id: root
    width: 1000
    height: 1150
    visible: true
    // As the application's window sets them.
    Material.theme: Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.blueDark
    Material.foreground: Theme.ink
    Material.background: Theme.page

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
    Component {
        id: headerComponent
        Rectangle {
            property var controller
            property real windowWidth
            width: 420
            height: 64
            color: Theme.page
            SyncButton {
                anchors.centerIn: parent
                controller: parent.controller
                windowWidth: parent.windowWidth
            }
        }
    }

    TestCase {
        name: "SyncShots"
        when: windowShown

        function save(item, name) {
            waitForRendering(item, 3000)
            wait(300)
            const path = TestSupport.shotFolder() + "/" + name + ".png"
            grabImage(item).save(path)
            verify(TestSupport.fileExists(path), path)
        }

        function show(properties) {
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            return navigator.push(screenComponent, Object.assign({ controller: fake, actions: actions }, properties || {}),
                                  StackView.Immediate)
        }

        function test_shots() {
            verify(TestSupport.shotFolder() !== "", "set DX_SHOT_DIR")
            Ui.host = root
            Ui.messageBar = messageBar
            TestSupport.clearSites()
            TestSupport.exec("INSERT INTO projects (id, name, location, status) VALUES "
                             + "(1, 'Nhà xưởng Bình Dương', 'KCN Sóng Thần', 'ACTIVE'), "
                             + "(2, 'Trường tiểu học Linh Xuân', NULL, 'COMPLETED'), "
                             + "(3, 'Chung cư Thủ Đức', 'Phường Linh Trung', 'PREPARING')")
            tryCompare(AppContext.sites, "count", 3)
            TestSupport.setNetworks([{ adapter: "vEthernet (WSL)", address: "172.20.0.1" },
                                     { adapter: "Wi-Fi", address: "192.168.1.20" }])

            let screen = show()
            tryCompare(findChild(screen, "network-choice"), "currentIndex", 1)
            mouseClick(findChild(screen, "pair-sites-header"))
            save(screen, "pairing-preparing")

            fake.pairingPayload = "DX1|192.168.1.20|482913|" + "Zq7".repeat(32)
            fake.pairingAddress = "192.168.1.20"
            save(screen, "pairing-code")

            fake.confirmationCode = "042917"
            fake.phoneSiteCount = 2
            save(screen, "pairing-confirming")
            fake.confirmationCode = ""
            fake.pairingPayload = ""

            fake.paired = true
            fake.enabled = true
            fake.statusText = "2 mục cần đối chiếu"
            fake.lastSuccess = new Date(2026, 11, 30, 17, 42)
            fake.sharedSites = 2
            fake.pendingChanges = 5
            fake.includeNew = true
            fake.computerAddress = "192.168.1.20"
            fake.conflicts = [
                { id: "a", title: "Công trình Nhà xưởng Bình Dương", detail: "Tên và địa chỉ khác nhau trên hai máy.",
                  phoneValue: "Nhà xưởng Bình Dương · KCN Sóng Thần", pcValue: "Nhà xưởng BD · Lô B2 KCN Sóng Thần",
                  bothAllowed: true },
                { id: "b", title: "Chấm công Nguyễn Văn An, 29/12/2026", detail: "Ca tối được sửa trên cả hai máy.",
                  phoneValue: "Sáng, chiều, tối", pcValue: "Sáng, chiều", bothAllowed: false }]
            fake.choices = { a: "pc" }
            screen = show()
            tryVerify(() => findChild(screen, "paired-panel") !== null)
            save(screen, "paired-wide")
            root.width = 430
            save(screen, "paired-narrow")
            root.width = 1000

            fake.conflicts = []
            fake.enabled = false
            fake.statusText = "Đã tạm dừng"
            save(screen, "paired-paused")

            fake.enabled = true
            fake.statusText = "Chờ điện thoại"
            mouseClick(findChild(screen, "change-address"))
            let dialog = null
            tryVerify(() => (dialog = findChild(root, "address-dialog")) !== null && dialog.opened)
            save(root, "address-dialog")
            dialog.close()
            tryVerify(() => findChild(root, "address-dialog") === null)

            const states = [
                { name: "not-paired", paired: false, enabled: false, status: "Đồng bộ hai chiều" },
                { name: "paused", paired: true, enabled: false, status: "Đã tạm dừng" },
                { name: "message", paired: true, enabled: true, message: "x", status: "Chưa kết nối" },
                { name: "pending", paired: true, enabled: true, outstanding: true, status: "3 thay đổi đang chờ" },
                { name: "in-sync", paired: true, enabled: true, connected: true, status: "Đã đồng bộ" },
                { name: "waiting", paired: true, enabled: true, status: "Chờ điện thoại" }]
            for (const s of states) {
                fake.paired = s.paired
                fake.enabled = s.enabled
                fake.message = s.message || ""
                fake.outstandingWork = s.outstanding === true
                fake.phoneConnected = s.connected === true
                fake.statusText = s.status
                for (const w of [900, 600]) {
                    const header = createTemporaryObject(headerComponent, root, { controller: fake, windowWidth: w })
                    save(header, "button-" + s.name + "-" + w)
                }
            }
        }
    }
}
