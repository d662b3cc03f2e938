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

// The pairing view over the real controller on a private address that this
// machine (a network namespace of the test's own) really has: the code is
// made, shown, copied, cancelled, and ended by leaving the screen; a phone
// (the LAN tests' phone program) joins with it, is refused, joins again
// and is accepted.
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
            TestSupport.stopPhone()
            tryCompare(navigator, "busy", false)
            while (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            tryCompare(root.sync, "busy", false, 20000)
            tryCompare(root.sync, "pairingPayload", "", 5000)
        }

        function openAndMakeCode() {
            const screen = navigator.push(Qt.resolvedUrl("qrc:/Dorvanex/SyncScreen/SyncScreen.qml"), {}, StackView.Immediate)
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

        // The six digits the phone printed, once it has joined.
        function phoneCode() {
            let code = ""
            tryVerify(() => {
                const found = /code (\d{6})/.exec(TestSupport.phoneOutput())
                code = found ? found[1] : ""
                return code !== ""
            }, 15000)
            return code
        }

        function test_aPhoneJoinsIsRefusedThenAccepted() {
            const screen = openAndMakeCode()
            const payload = root.sync.pairingPayload

            verify(TestSupport.startPhone(["join", payload, "3"]), "DX_LAN_PHONE")
            let code = phoneCode()
            tryVerify(() => findChild(screen, "pair-confirming").visible, 15000)
            compare(findChild(screen, "pair-code").text, code)
            compare(findChild(screen, "pair-confirm-text").text,
                    "Điện thoại chia sẻ 3 công trình. Máy tính chia sẻ 1 công trình. Chỉ xác nhận nếu mã phía trên khớp với điện thoại của bạn.")
            mouseClick(findChild(screen, "pair-refuse"))
            // Refused: the code is offered again while its ticket lasts.
            tryVerify(() => findChild(screen, "pair-showing").visible, 5000)
            compare(root.sync.pairingPayload, payload)
            tryVerify(() => /reply |failed /.test(TestSupport.phoneOutput()), 20000)
            verify(!root.sync.paired)

            verify(TestSupport.startPhone(["join", payload, "3"]))
            code = phoneCode()
            tryVerify(() => findChild(screen, "pair-confirming").visible, 15000)
            compare(findChild(screen, "pair-code").text, code)
            mouseClick(findChild(findChild(screen, "pair-accept"), "primaryButtonControl"))
            tryCompare(root.sync, "paired", true, 20000)
            tryVerify(() => findChild(screen, "paired-panel") !== null && findChild(screen, "pairing-view") === null, 5000)
            compare(TestSupport.scalar("SELECT count(*) FROM dx_scope"), 1)

            // Unpairing from the panel returns to the pairing view.
            tryCompare(root.sync, "busy", false, 20000)
            mouseClick(findChild(screen, "unpair"))
            let accept = null
            tryVerify(() => (accept = findChild(root, "confirmAccept")) !== null && accept.visible)
            mouseClick(accept)
            tryCompare(root.sync, "paired", false, 20000)
            tryVerify(() => findChild(screen, "pairing-view") !== null, 5000)
            compare(TestSupport.scalar("SELECT count(*) FROM dx_link"), 0)
        }
    }
}
