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

// The dashboard header's sync button: its dot, icon and label for each
// state of the controller, its two forms around 650 px, and opening the
// sync screen.
Item {
    id: root
    width: 900
    height: 700
    visible: true

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    FakeSyncController { id: fake }

    Component {
        id: buttonComponent
        SyncButton {}
    }

    TestCase {
        name: "SyncButton"
        when: windowShown

        function init() {
            // What the app hands the sync shortcuts at start.
            Ui.syncScreen = "qrc:/Dorvanex/SyncScreen/SyncScreen.qml"
            Ui.host = root
            Ui.observer = null
            fake.paired = false
            fake.enabled = false
            fake.phoneConnected = false
            fake.outstandingWork = false
            fake.message = ""
            fake.conflicts = []
            fake.statusText = "Đồng bộ hai chiều"
        }

        function cleanup() {
            // The navigator takes no input while a transition runs.
            tryCompare(navigator, "busy", false)
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
        }

        function test_state_data() {
            const twoConflicts = [{ id: "a" }, { id: "b" }]
            return [
                { tag: "not paired, with a message", paired: false, enabled: false, message: "Lỗi", conflicts: [],
                  status: "Đồng bộ hai chiều", dot: false, icon: "sync", label: "Đồng bộ" },
                { tag: "paused", paired: true, enabled: false, status: "Đã tạm dừng",
                  dot: true, colour: "#6b6580", icon: "sync_disabled", label: "Đã tạm dừng" },
                { tag: "paused with a message", paired: true, enabled: false, message: "Lỗi", status: "Đã tạm dừng",
                  dot: true, colour: "#ff5252", icon: "sync_disabled", label: "Đã tạm dừng" },
                { tag: "a message", paired: true, enabled: true, message: "Chưa mở được", status: "Chưa kết nối",
                  dot: true, colour: "#ff5252", icon: "sync", label: "Chưa kết nối" },
                { tag: "two conflicts", paired: true, enabled: true, conflicts: twoConflicts, connected: true,
                  status: "2 mục cần đối chiếu", dot: true, colour: "#ff5252", icon: "sync",
                  label: "2 mục cần đối chiếu" },
                { tag: "outstanding work", paired: true, enabled: true, outstanding: true, connected: true,
                  status: "3 thay đổi đang chờ", dot: true, colour: "#ff9800", icon: "sync",
                  label: "3 thay đổi đang chờ" },
                { tag: "connected, nothing pending", paired: true, enabled: true, connected: true, status: "Đã đồng bộ",
                  dot: true, colour: "#2ecc71", icon: "sync", label: "Đã đồng bộ" },
                { tag: "waiting for the phone", paired: true, enabled: true, status: "Chờ điện thoại",
                  dot: true, colour: "#6b6580", icon: "sync", label: "Chờ điện thoại" },
            ]
        }

        function test_state(data) {
            fake.paired = data.paired
            fake.enabled = data.enabled
            fake.message = data.message || ""
            fake.conflicts = data.conflicts || []
            fake.outstandingWork = data.outstanding === true
            fake.phoneConnected = data.connected === true
            fake.statusText = data.status
            const button = createTemporaryObject(buttonComponent, root, { controller: fake, windowWidth: 900 })
            const dot = findChild(button, "sync-button-dot")
            compare(dot.visible, data.dot)
            if (data.dot)
                compare(dot.color.toString(), data.colour)
            const wide = findChild(button, "sync-button-wide")
            verify(wide.visible)
            compare(findChild(wide, "sync-button-icon").name, data.icon)
            compare(findChild(wide, "sync-button-label").text, data.label)
            verify(!findChild(button, "sync-button-narrow").visible)
        }

        function test_formsAround650() {
            fake.paired = true
            fake.enabled = true
            fake.outstandingWork = true
            fake.statusText = "1 thay đổi đang chờ"
            const button = createTemporaryObject(buttonComponent, root, { controller: fake, windowWidth: 650 })
            const wide = findChild(button, "sync-button-wide")
            const narrow = findChild(button, "sync-button-narrow")
            verify(wide.visible)
            verify(!narrow.visible)
            button.windowWidth = 649
            verify(!wide.visible)
            verify(narrow.visible)
            compare(narrow.ToolTip.text, "Đồng bộ hai chiều")
            // The icon form keeps the icon and the dot.
            compare(findChild(narrow, "sync-button-icon").name, "sync")
            compare(findChild(narrow, "sync-button-dot").color.toString(), "#ff9800")
            verify(findChild(narrow, "sync-button-dot").visible)
            button.windowWidth = 650
            verify(wide.visible)
        }

        function test_windowWidthByDefault() {
            const button = createTemporaryObject(buttonComponent, root, { controller: fake })
            compare(button.windowWidth, root.Window.width)
        }

        function test_tapOpensTheSyncScreen_data() {
            return [{ tag: "labelled", width: 900, key: "sync-button-wide" },
                    { tag: "icon", width: 500, key: "sync-button-narrow" }]
        }

        function test_tapOpensTheSyncScreen(data) {
            const button = createTemporaryObject(buttonComponent, root,
                                                 { controller: fake, windowWidth: data.width, navigator: navigator })
            mouseClick(findChild(button, data.key))
            tryCompare(navigator, "depth", 2)
            compare(navigator.currentItem.objectName, "sync-screen")
        }
    }
}
