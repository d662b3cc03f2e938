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

// The sync screen over the real controller and its operations: a pairing
// is a dx_link row, the differences waiting for review a "conflicts"
// buffer entry; the network list is the test's (an address this machine
// does not have, so no endpoint can listen).
Item {
    id: root
    width: 900
    height: 1400
    visible: true

    MessageBar { id: messageBar }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    readonly property var sync: AppContext.syncController
    readonly property string conflicts: JSON.stringify([
        { id: "c1", title: "Nhà kho", detail: "Tên công trình khác nhau.", android: "Nhà kho A", windows: "Nhà kho B",
          both: true },
        { id: "c2", title: "An", detail: "Lương ngày khác nhau.", android: "300.000", windows: "320.000", both: false }])

    TestCase {
        name: "SyncScreenLive"
        when: windowShown

        function init() {
            tryVerify(() => findChild(root, "confirmAccept") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            TestSupport.setNetworksFailing(false)
            TestSupport.setNetworks([{ adapter: "Ethernet", address: "172.31.254.77" }])
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            tryCompare(AppContext.sites, "count", 1)
            tryCompare(root.sync, "started", true, 5000)
        }

        function cleanup() {
            tryCompare(navigator, "busy", false)
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            tryCompare(root.sync, "busy", false, 10000)
            TestSupport.exec("DELETE FROM dx_buffer")
            TestSupport.exec("DELETE FROM dx_link")
            TestSupport.refreshSyncStatus()
            tryCompare(root.sync, "paired", false, 5000)
            tryVerify(() => root.sync.conflicts.length === 0, 5000)
        }

        function pair(enabled, withConflicts) {
            TestSupport.exec("INSERT INTO dx_link(singleton,pair,include_new,enabled) VALUES(1,'" + "p".repeat(43)
                             + "',1," + (enabled ? 1 : 0) + ")")
            if (withConflicts)
                TestSupport.exec("INSERT INTO dx_buffer(name,content) VALUES('conflicts','" + root.conflicts + "')")
            TestSupport.refreshSyncStatus()
            tryCompare(root.sync, "paired", true, 5000)
            tryCompare(root.sync, "enabled", enabled, 5000)
            if (withConflicts)
                tryVerify(() => root.sync.conflicts.length === 2, 5000)
        }

        function open() {
            const screen = navigator.push(Qt.resolvedUrl("qrc:/Dorvanex/SyncScreen/SyncScreen.qml"), {}, StackView.Immediate)
            verify(screen)
            waitForRendering(screen)
            return screen
        }

        function confirmDialog(title) {
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null && accept.opened !== false
                      && findChild(root, "confirmTitle").text === title)
            tryVerify(() => accept.visible)
            return accept
        }

        function test_pausedPanelHasNoSyncNow() {
            pair(false)
            const screen = open()
            let panel = null
            tryVerify(() => (panel = findChild(screen, "paired-panel")) !== null)
            verify(findChild(panel, "offline-note").visible)
            verify(!findChild(panel, "sync-now").visible)
            verify(!findChild(panel, "auto-sync").checked)
            compare(findChild(findChild(screen, "sync-status-card"), "sync-status-title").text, "Đã tạm dừng")
            compare(findChild(findChild(screen, "sync-status-card"), "sync-status-line").text,
                    "Chưa có lần đồng bộ thành công")
        }

        function test_resumingFromThePanel() {
            pair(false)
            const screen = open()
            let panel = null
            tryVerify(() => (panel = findChild(screen, "paired-panel")) !== null)
            mouseClick(findChild(panel, "auto-sync"))
            tryCompare(root.sync, "enabled", true, 5000)
            tryVerify(() => findChild(panel, "sync-now").visible)
            verify(findChild(panel, "auto-sync").checked)
            compare(TestSupport.scalar("SELECT enabled FROM dx_link"), 1)
        }

        function test_aChoiceIsStored() {
            pair(true, true)
            const screen = open()
            let card = null
            tryVerify(() => (card = findChild(screen, "conflict-c1")) !== null)
            mouseClick(findChild(card, "conflict-pc"))
            mouseClick(confirmDialog("Dùng bản Windows?"))
            tryVerify(() => root.sync.choices.c1 === "pc", 5000)
            compare(JSON.parse(TestSupport.scalar("SELECT content FROM dx_buffer WHERE name='choices'")), { c1: "pc" })
            tryVerify(() => findChild(findChild(screen, "conflict-c1"), "conflict-chosen").visible)
        }

        function test_aVanishedItemIsRefused() {
            pair(true, true)
            const screen = open()
            let card = null
            tryVerify(() => (card = findChild(screen, "conflict-c2")) !== null)
            mouseClick(findChild(card, "conflict-phone"))
            const accept = confirmDialog("Dùng bản Android?")
            // The difference is settled elsewhere while the question is open.
            TestSupport.exec("UPDATE dx_buffer SET content='[]' WHERE name='conflicts'")
            tryVerify(() => root.sync.conflicts.length === 0, 5000)
            mouseClick(accept)
            tryCompare(messageBar, "text", "Lựa chọn đã thay đổi. Hãy mở lại phần so sánh.", 5000)
            compare(TestSupport.scalar("SELECT count(*) FROM dx_buffer WHERE name='choices'"), 0)
        }

        function test_bothRefusedWhereNotAllowed() {
            pair(true, true)
            const screen = open()
            let card = null
            tryVerify(() => (card = findChild(screen, "conflict-c1")) !== null)
            mouseClick(findChild(card, "conflict-both"))
            const accept = confirmDialog("Giữ cả hai công trình?")
            // The same item, now without the right to keep both.
            TestSupport.exec("UPDATE dx_buffer SET content=json_set(content,'$[0].both',json('false')) WHERE name='conflicts'")
            tryVerify(() => root.sync.conflicts.length === 2 && root.sync.conflicts[0].bothAllowed === false, 5000)
            mouseClick(accept)
            tryCompare(messageBar, "text", "Lựa chọn đã thay đổi. Hãy mở lại phần so sánh.", 5000)
            compare(TestSupport.scalar("SELECT count(*) FROM dx_buffer WHERE name='choices'"), 0)
        }

        function test_unpairingShowsThePairingView() {
            pair(true)
            const screen = open()
            tryVerify(() => findChild(screen, "paired-panel") !== null)
            mouseClick(findChild(screen, "unpair"))
            mouseClick(confirmDialog("Hủy ghép đôi trên máy này?"))
            tryCompare(root.sync, "paired", false, 5000)
            tryVerify(() => findChild(screen, "pairing-view") !== null && findChild(screen, "paired-panel") === null)
            compare(TestSupport.scalar("SELECT count(*) FROM dx_link"), 0)
        }

        function test_aCodeThatCannotBeMade() {
            const screen = open()
            const button = findChild(findChild(screen, "pair-make-code"), "primaryButtonControl")
            tryVerify(() => button.enabled)
            mouseClick(button)
            const note = findChild(screen, "sync-message")
            tryVerify(() => note.visible, 20000)
            compare(findChild(note, "noteText").text,
                    "Chưa tạo được mã QR. Kiểm tra địa chỉ mạng và đóng bản Dorvanex khác nếu có.")
            tryCompare(root.sync, "busy", false, 10000)
            compare(root.sync.pairingPayload, "")
            verify(findChild(screen, "pair-preparing").visible)
            // Pausing (here with nothing to pause) is what clears the message, for the cases after this one.
            screen.actions.setEnabled(false)
            tryCompare(root.sync, "message", "", 5000)
        }
    }
}
