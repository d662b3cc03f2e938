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

// The reconcile banner on the dashboard and on the payslips tab, and the
// sync screen they open, over the real controller: a pairing is a dx_link
// row, the differences waiting for review a "conflicts" buffer entry.
Item {
    id: root
    width: 1000
    height: 900
    visible: true

    MessageBar { id: messageBar }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: dashboardComponent
        HomeDashboard { siteFlows: Sites }
    }
    Component {
        id: payslipsComponent
        PayslipsTab {}
    }

    readonly property var sync: AppContext.syncController
    readonly property string twoConflicts: JSON.stringify([
        { id: "c1", title: "Nhà kho", detail: "Tên công trình khác nhau.", android: "Nhà kho A", windows: "Nhà kho B",
          both: true },
        { id: "c2", title: "An", detail: "Lương ngày khác nhau.", android: "300.000", windows: "320.000", both: false }])

    TestCase {
        name: "ReconcileBanner"
        when: windowShown

        function init() {
            // What the app hands the sync shortcuts at start.
            Ui.syncScreen = "qrc:/Dorvanex/SyncScreen/SyncScreen.qml"
            tryVerify(() => findChild(root, "confirmAccept") === null, 3000)
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            TestSupport.clearSites()
            tryCompare(AppContext.sites, "count", 0)
            TestSupport.exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')")
            tryCompare(AppContext.sites, "count", 1)
            AppContext.sites.select(1)
            tryCompare(root.sync, "started", true, 5000)
        }

        function cleanup() {
            tryCompare(navigator, "busy", false)
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            TestSupport.exec("DELETE FROM dx_buffer")
            TestSupport.exec("DELETE FROM dx_link")
            TestSupport.refreshSyncStatus()
            tryCompare(root.sync, "paired", false, 5000)
            tryVerify(() => root.sync.conflicts.length === 0, 5000)
        }

        // Paired (and enabled unless told), with the differences given.
        function pair(enabled, conflicts) {
            TestSupport.exec("INSERT INTO dx_link(singleton,pair,include_new,enabled) VALUES(1,'" + "p".repeat(43)
                             + "',1," + (enabled ? 1 : 0) + ")")
            if (conflicts)
                TestSupport.exec("INSERT INTO dx_buffer(name,content) VALUES('conflicts','" + conflicts + "')")
            TestSupport.refreshSyncStatus()
            tryCompare(root.sync, "paired", true, 5000)
            tryCompare(root.sync, "enabled", enabled, 5000)
        }

        function test_bannerOnBothScreens_data() {
            return [{ tag: "dashboard", component: dashboardComponent, key: "reconcile-banner" },
                    { tag: "payslips", component: payslipsComponent, key: "pay-reconcile-banner" }]
        }

        function test_bannerOnBothScreens(data) {
            const page = navigator.push(data.component, { navigator: navigator }, StackView.Immediate)
            let banner = null
            tryVerify(() => (banner = findChild(page, data.key)) !== null)
            verify(!banner.visible)
            compare(banner.height, 0)

            pair(true, root.twoConflicts)
            tryVerify(() => banner.visible, 5000)
            verify(banner.height > 12)
            compare(findChild(banner, "reconcile-title").text, "2 mục cần đối chiếu")
            compare(findChild(banner, "reconcile-subtitle").text, "Xem hai bản trước khi chốt lương")
            compare(findChild(banner, "reconcile-card").color.toString(), "#fff1dc")
            compare(root.sync.statusText, "2 mục cần đối chiếu")

            mouseClick(findChild(banner, "reconcile-tap"))
            tryCompare(navigator, "depth", 3)
            const screen = navigator.currentItem
            compare(screen.objectName, "sync-screen")
            tryVerify(() => findChild(screen, "conflict-c1") !== null && findChild(screen, "conflict-c2") !== null)
            compare(findChild(findChild(screen, "sync-status-card"), "sync-status-title").text, "2 mục cần đối chiếu")
        }

        function test_dashboardHeaderButton() {
            const page = navigator.push(dashboardComponent, { navigator: navigator }, StackView.Immediate)
            const button = findChild(page, "sync-button")
            compare(findChild(button, "sync-button-label").text, "Đồng bộ")
            verify(!findChild(button, "sync-button-dot").visible)
            pair(false)
            tryCompare(findChild(button, "sync-button-label"), "text", "Đã tạm dừng", 5000)
            compare(findChild(button, "sync-button-icon").name, "sync_disabled")
            verify(findChild(button, "sync-button-dot").visible)
            compare(findChild(button, "sync-button-dot").color.toString(), "#6b6580")
            mouseClick(findChild(button, "sync-button-wide"))
            tryCompare(navigator, "depth", 3)
            compare(navigator.currentItem.objectName, "sync-screen")
        }
    }
}
