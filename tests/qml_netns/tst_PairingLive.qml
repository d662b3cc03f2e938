import QtQuick
import QtQuick.Controls
import QtTest
import Dorvanex.Ui
import Dorvanex.Sync
import Dorvanex.TestSupport

// The pairing view over the real controller on a private address that this
// machine (a network namespace of the test's own) really has: the code is
// made, shown, copied, cancelled, and ended by leaving the screen.
Item {
    id: root
    width: 900
    height: 1200
    visible: true

    MessageBar { id: messageBar }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    readonly property var sync: AppContext.syncController

    TestCase {
        name: "PairingLive"
        when: windowShown

        function init() {
            Ui.host = root
            Ui.messageBar = messageBar
            Ui.observer = null
            messageBar.clearNow()
            TestSupport.setNetworks([{ adapter: "v0", address: "192.168.77.1" }])
            TestSupport.clearSites()
            TestSupport.exec("INSERT INTO projects (id, name, status) VALUES (1, 'Nhà kho', 'ACTIVE'), "
                             + "(2, 'Trường học', 'COMPLETED')")
            tryCompare(AppContext.sites, "count", 2)
            tryCompare(root.sync, "started", true, 5000)
        }

        function cleanup() {
            tryCompare(navigator, "busy", false)
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            tryCompare(root.sync, "busy", false, 20000)
            tryCompare(root.sync, "pairingPayload", "", 5000)
        }

        function openAndMakeCode() {
            const screen = navigator.push(Qt.resolvedUrl("qrc:/Dorvanex/Sync/SyncScreen.qml"), {}, StackView.Immediate)
            waitForRendering(screen)
            const button = findChild(findChild(screen, "pair-make-code"), "primaryButtonControl")
            tryVerify(() => button.enabled, 5000)
            mouseClick(button)
            tryVerify(() => findChild(screen, "pair-showing").visible, 30000)
            tryCompare(root.sync, "busy", false, 20000)
            return screen
        }

        function test_theCodeIsShownCopiedAndCancelled() {
            const screen = openAndMakeCode()
            const payload = root.sync.pairingPayload
            verify(payload.startsWith("DX1|192.168.77.1|"), payload)
            compare(findChild(screen, "pair-qr").payload, payload)
            compare(findChild(screen, "pair-address").text, "192.168.77.1  ·  Mã dùng một lần trong 3 phút")
            compare(findChild(screen, "pair-share-text").text,
                    "Chia sẻ 1 công trình và các công trình tạo sau này. Không gửi mã cho người khác.")
            verify(!findChild(screen, "sync-message").visible)

            mouseClick(findChild(screen, "pair-copy"))
            compare(TestSupport.clipboardText(), payload)
            tryCompare(messageBar, "text", "Đã sao chép mã ghép đôi. Chỉ dán trên điện thoại của bạn.")

            mouseClick(findChild(screen, "pair-cancel"))
            tryCompare(root.sync, "pairingPayload", "", 5000)
            verify(findChild(screen, "pair-preparing").visible)
        }

        function test_leavingEndsTheAttempt() {
            const screen = openAndMakeCode()
            verify(root.sync.pairingPayload !== "")
            mouseClick(findChild(screen, "sync-back"))
            tryCompare(navigator, "depth", 1)
            tryCompare(root.sync, "pairingPayload", "", 5000)
        }
    }
}
